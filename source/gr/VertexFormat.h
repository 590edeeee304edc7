#pragma once

#include "math/float4.h"

#include <cstdint>

namespace gr {

/// Which data a vertex carries and how each datum is stored: one element format
/// (or none) per data type, every element padded to the element alignment.
class VertexFormat {
public:
    enum DataType {
        DT_POSITION,
        DT_POSITIONT,
        DT_BONEWEIGHTS,
        DT_BONEINDICES,
        DT_NORMAL,
        DT_DIFFUSE,
        DT_SPECULAR,
        DT_TEX0,
        DT_TEX1,
        DT_TEX2,
        DT_TEX3,
        DT_TANGENT,
        DT_SIZE
    };

    /// Element formats. Integer components are plain numbers, not normalised.
    enum DataFormat {
        DF_NONE,
        DF_FLOAT1,
        DF_SHORT1,
        DF_BYTE1,
        DF_FLOAT2,
        DF_SHORT2,
        DF_BYTE2,
        DF_FLOAT3,
        DF_SHORT3,
        DF_BYTE3,
        DF_FLOAT4,
        DF_SHORT4,
        DF_BYTE4,
        /// One little-endian word: x bits 0-4, y 5-9, z 10-14, w bit 15.
        DF_PACKED5551,
        DF_HALF2,
        DF_HALF3,
        /// Exists for sizes and conversions only: it does not fit a format's 4-bit field.
        DF_HALF4
    };

    static constexpr int MAX_TEXCOORDS = 4;

    VertexFormat();

    /// Sets DT_POSITION; neither position type may be set yet.
    void addPosition(DataFormat df);
    /// Sets DT_DIFFUSE, which may not be set yet.
    void addDiffuse(DataFormat df);
    /// Sets the first free texture layer of DT_TEX0 to DT_TEX3.
    void addTextureCoordinate(DataFormat df);

    void setDataFormat(DataType dt, DataFormat df);
    DataFormat getDataFormat(DataType dt) const;
    bool hasData(DataType dt) const { return getDataFormat(dt) != DF_NONE; }

    /// Texture layers in use, counted from DT_TEX0 without gaps.
    int textureCoordinates() const;

    /// 1, 2, 4, 8 or 16.
    void setAlignEach(int alignment);
    int alignEach() const { return m_alignEach; }

    /// Bytes of one vertex: the aligned sizes of all elements in use.
    int vertexSize() const;

    /// Compares the data formats only, not the alignment.
    bool operator==(const VertexFormat& other) const;

    /// The data type's name, also the vertex attribute name of GLSL programs.
    static const char* toString(DataType dt);

    static int getDataSize(DataFormat df);
    static int getDataDim(DataFormat df);
    static int getDataSizeAligned(DataFormat df, int align);

    /// Reads one element; components the format lacks are 0. DF_NONE and unknown
    /// formats leave out untouched.
    static void getData(DataFormat df, const void* src, math::float4* out);
    /// Writes one element from the first components of v.
    static void setData(DataFormat df, void* dst, const math::float4& v);
    /// Converts count elements, each pointer advancing by its pitch.
    static void copyData(void* dst, int dstPitch, DataFormat dstFormat, const void* src,
                         int srcPitch, DataFormat srcFormat, int count);

private:
    uint8_t m_data[DT_SIZE / 2];
    int m_alignEach;
};

} // namespace gr
