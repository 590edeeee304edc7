#pragma once

#include "gr/ContextObject.h"
#include "gr/VertexFormat.h"
#include "math/float3.h"
#include "math/float4.h"

namespace gr {

class Shader;

/// Geometry drawn with a material: vertex arrays per data type, optional 16-bit
/// indices, and the vertex and index ranges a draw covers.
class Primitive : public ContextObject {
public:
    enum PrimType {
        PRIM_POINTLIST,
        PRIM_LINELIST,
        PRIM_LINESTRIP,
        PRIM_TRILIST,
        PRIM_TRISTRIP,
        PRIM_TRIFAN
    };

    Primitive() : ContextObject(CLASSID_PRIMITIVE) {}

    virtual void setShader(Shader* shader) = 0;
    /// Accepted and ignored.
    virtual void setPerspectiveCorrection(int enabled);
    /// Not supported: calling it is a programming error.
    virtual void setOpacity(int opacity);

    virtual void setVertexPositions(int first, const math::float4* v, int count) = 0;
    virtual void setVertexPositionScaleBias(const math::float4& sb) = 0;
    virtual void setVertexTransformedPositions(int first, const math::float4* v, int count) = 0;
    virtual void setVertexNormals(int first, const math::float4* v, int count) = 0;
    virtual void setVertexDiffuseColors(int first, const math::float4* v, int count) = 0;
    virtual void setVertexSpecularColors(int first, const math::float4* v, int count) = 0;
    virtual void setVertexTangents(int first, const math::float4* v, int count) = 0;
    virtual void setVertexBoneWeights(int first, const math::float4* v, int count) = 0;
    virtual void setVertexBoneIndices(int first, const math::float4* v, int count) = 0;
    virtual void setVertexTextureCoordinates(int first, int layer, const math::float4* v,
                                             int count) = 0;
    virtual void setVertexTextureCoordinateScaleBias(const math::float4& sb) = 0;
    /// Converts count tightly packed elements of srcFormat into data type dt.
    virtual void setVertexData(VertexFormat::DataType dt, int first, const void* data,
                               VertexFormat::DataFormat srcFormat, int count) = 0;
    /// Copies count indices of indexSize bytes (1, 2 or 4) into the 16-bit array.
    virtual void setIndexData(int first, const void* data, int indexSize, int count) = 0;
    virtual void setIndices(int first, const int* data, int count) = 0;
    /// Rewrites global bone indices as positions in the list of used bones.
    virtual void packBones() = 0;
    virtual void setUsedBones(const unsigned char* bones, int count) = 0;

    /// Draws the vertex or index range with the current pass of the material.
    virtual void render() = 0;
    /// Accepted and ignored.
    virtual void setWireframeColor(int color);

    /// Any lock is needed to take data pointers.
    virtual void getVertexDataPtr(VertexFormat::DataType dt, unsigned char** data, int* pitch) = 0;
    virtual void getIndexDataPtr(unsigned short** data, int* pitch) = 0;

    virtual void setVertexRangeBegin(int begin) = 0;
    virtual void setVertexRangeEnd(int end) = 0;
    virtual void setIndexRangeBegin(int begin) = 0;
    virtual void setIndexRangeEnd(int end) = 0;
    virtual void setBound(const math::float3& min, const math::float3& max, float radius) = 0;

    virtual int vertexRangeBegin() const = 0;
    virtual int vertexRangeEnd() const = 0;
    virtual int indexRangeBegin() const = 0;
    virtual int indexRangeEnd() const = 0;
    virtual const unsigned char* usedBoneArray() const = 0;
    virtual PrimType type() const = 0;
    virtual int usedBones() const = 0;
    virtual Shader* shader() const = 0;
    virtual int vertices() const = 0;
    virtual int indices() const = 0;
    virtual const VertexFormat& vertexFormat() const = 0;

    virtual void getVertexPositions(int first, math::float4* out, int count) const = 0;
    virtual void getVertexNormals(int first, math::float4* out, int count) const = 0;
    virtual void getVertexDiffuseColors(int first, math::float4* out, int count) const = 0;
    virtual void getVertexSpecularColors(int first, math::float4* out, int count) const = 0;
    virtual void getVertexTangents(int first, math::float4* out, int count) const = 0;
    virtual void getVertexBoneWeights(int first, math::float4* out, int count) const = 0;
    virtual void getVertexBoneIndices(int first, math::float4* out, int count) const = 0;
    virtual void getVertexTextureCoordinates(int first, int layer, math::float4* out,
                                             int count) const = 0;
    virtual void getVertexData(VertexFormat::DataType dt, int first, math::float4* out,
                               int count) const = 0;
    virtual void getIndices(int first, int* out, int count) const = 0;

    virtual bool vertexTextureCoordinateScaleBiasIsIdentity() const = 0;
    virtual const math::float4& vertexTextureCoordinateScaleBias() const = 0;
    virtual const math::float4& vertexPositionScaleBias() const = 0;
    virtual const math::float3& boundMin() const = 0;
    virtual const math::float3& boundMax() const = 0;
    virtual float boundRadius() const = 0;
};

} // namespace gr
