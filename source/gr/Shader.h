#pragma once

#include "gr/ContextObject.h"
#include "math/float4.h"
#include "math/float4x4.h"

#include <string>

namespace gr {

class BaseTexture;

/// A material: techniques of passes with named parameters. Use: n = begin(); for
/// each pass i below n beginPass(i), draw, endPass(); then end().
class Shader : public ContextObject {
public:
    /// Engine parameters; their names are the uniform names materials bind.
    enum ParamType {
        PARAM_NONE,
        PARAM_CAMERAP,
        PARAM_WORLDTM,
        PARAM_VIEWTM,
        PARAM_VIEWTMINV,
        PARAM_VIEWPROJTM,
        PARAM_PROJTM,
        PARAM_TOTALTM,
        PARAM_BONEWORLDTM,
        PARAM_TIME,
        PARAM_LIGHTP0,
        PARAM_LIGHTP1,
        PARAM_LIGHTP2,
        PARAM_LIGHTP3,
        PARAM_LIGHTP4,
        PARAM_LIGHTP5,
        PARAM_LIGHTP6,
        PARAM_LIGHTP7,
        PARAM_LIGHTC0,
        PARAM_LIGHTC1,
        PARAM_LIGHTC2,
        PARAM_LIGHTC3,
        PARAM_LIGHTC4,
        PARAM_LIGHTC5,
        PARAM_LIGHTC6,
        PARAM_LIGHTC7,
        PARAM_COUNT
    };

    /// Transparency sort of triangle lists drawn with the material.
    enum SortType { SORT_NONE, SORT_BACKTOFRONT, SORT_FRONTTOBACK, SORT_INSIDEOUT, SORT_OUTSIDEIN };

    /// Parameter names indexed by ParamType.
    static const char* const PARAM_NAMES[PARAM_COUNT];

    Shader() : ContextObject(CLASSID_SHADER) {}

    /// The parameter's name; a value outside the enumeration is a programming error.
    static const char* toString(ParamType type);

    /// An independent copy with its own parameters.
    virtual Shader* clone() const = 0;
    virtual void setTechnique(const char* name) = 0;
    virtual bool hasTechnique(const char* name) = 0;
    virtual void setTexture(ParamType type, BaseTexture* texture) = 0;
    virtual void setTexture(const char* name, BaseTexture* texture) = 0;
    virtual void setMatrix(ParamType type, const math::float4x4& m) = 0;
    virtual void setMatrix(const char* name, const math::float4x4& m) = 0;
    virtual void setMatrixArray(ParamType type, math::float4x4** matrices, int count) = 0;
    virtual void setVector(ParamType type, const math::float4& v) = 0;
    virtual void setVector(const char* name, const math::float4& v) = 0;
    virtual void setFloat(ParamType type, float v) = 0;
    virtual void setFloat(const char* name, float v) = 0;
    virtual BaseTexture* getTexture(const char* name) = 0;
    virtual math::float4x4 getMatrix(const char* name) = 0;
    virtual math::float4 getVector(const char* name) = 0;
    virtual float getFloat(const char* name) = 0;
    /// Starts the current technique; returns its pass count, 0 when disabled.
    virtual int begin() = 0;
    virtual void beginPass(int pass) = 0;
    virtual void endPass() = 0;
    virtual void end() = 0;
    virtual void setName(const std::string& name) = 0;
    virtual void setSort(SortType sort) = 0;
    /// A signed 8-bit value.
    virtual int priority() const = 0;
    virtual SortType sort() const = 0;
    virtual bool enabled() const = 0;
    virtual const std::string& name() const = 0;
};

} // namespace gr
