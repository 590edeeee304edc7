#pragma once

#include "gr/Primitive.h"
#include "gr/SortBuffer.h"
#include "gr/VertexFormat.h"
#include "math/float3.h"
#include "math/float4.h"
#include "math/float4x4.h"

#include <cstdint>
#include <memory>

namespace gr {

/// The system-memory part of a primitive: one zero-filled block with an array per
/// vertex data type and the 16-bit indices, the draw ranges, bounds, used bones
/// and scale-biases. Back ends derive from it and add upload and drawing. It also
/// reorders the triangles of an indexed list by distance for transparency.
class DIPrimitive : public Primitive {
public:
    /// Largest bone count; bone indices are 0 to MAX_BONES - 1.
    static constexpr int MAX_BONES = 255;

    DIPrimitive();
    ~DIPrimitive() override;

    /// Checks the limits, frees any old block, stores the format and counts, resets
    /// the ranges to the whole primitive and allocates. 1 <= vertices < 10000000;
    /// 0 <= indices < 65536, and a triangle list needs a multiple of 3.
    void setFormat(const VertexFormat& vf, int vertices, int indices);

    void setVertexPositions(int first, const math::float4* v, int count) override;
    void setVertexPositionScaleBias(const math::float4& sb) override;
    void setVertexTransformedPositions(int first, const math::float4* v, int count) override;
    void setVertexNormals(int first, const math::float4* v, int count) override;
    void setVertexDiffuseColors(int first, const math::float4* v, int count) override;
    void setVertexSpecularColors(int first, const math::float4* v, int count) override;
    void setVertexTangents(int first, const math::float4* v, int count) override;
    void setVertexBoneWeights(int first, const math::float4* v, int count) override;
    void setVertexBoneIndices(int first, const math::float4* v, int count) override;
    void setVertexTextureCoordinates(int first, int layer, const math::float4* v,
                                     int count) override;
    void setVertexTextureCoordinateScaleBias(const math::float4& sb) override;
    void setVertexData(VertexFormat::DataType dt, int first, const void* data,
                       VertexFormat::DataFormat srcFormat, int count) override;
    void setIndexData(int first, const void* data, int indexSize, int count) override;
    void setIndices(int first, const int* data, int count) override;
    void packBones() override;
    void setUsedBones(const unsigned char* bones, int count) override;

    void getVertexDataPtr(VertexFormat::DataType dt, unsigned char** data, int* pitch) override;
    void getIndexDataPtr(unsigned short** data, int* pitch) override;

    void setVertexRangeBegin(int begin) override;
    void setVertexRangeEnd(int end) override;
    void setIndexRangeBegin(int begin) override;
    void setIndexRangeEnd(int end) override;
    void setBound(const math::float3& min, const math::float3& max, float radius) override;

    int vertexRangeBegin() const override { return m_vertexRangeBegin; }
    int vertexRangeEnd() const override { return m_vertexRangeEnd; }
    int indexRangeBegin() const override { return m_indexRangeBegin; }
    int indexRangeEnd() const override { return m_indexRangeEnd; }
    const unsigned char* usedBoneArray() const override { return m_usedBone.get(); }
    int usedBones() const override { return m_usedBones; }
    int vertices() const override { return m_vertices; }
    int indices() const override { return m_indices; }
    const VertexFormat& vertexFormat() const override { return m_vf; }

    void getVertexPositions(int first, math::float4* out, int count) const override;
    void getVertexNormals(int first, math::float4* out, int count) const override;
    void getVertexDiffuseColors(int first, math::float4* out, int count) const override;
    void getVertexSpecularColors(int first, math::float4* out, int count) const override;
    void getVertexTangents(int first, math::float4* out, int count) const override;
    void getVertexBoneWeights(int first, math::float4* out, int count) const override;
    void getVertexBoneIndices(int first, math::float4* out, int count) const override;
    void getVertexTextureCoordinates(int first, int layer, math::float4* out,
                                     int count) const override;
    void getVertexData(VertexFormat::DataType dt, int first, math::float4* out,
                       int count) const override;
    void getIndices(int first, int* out, int count) const override;

    bool vertexTextureCoordinateScaleBiasIsIdentity() const override {
        return m_texCoordScaleBiasIdentity;
    }
    const math::float4& vertexTextureCoordinateScaleBias() const override {
        return m_texCoordScaleBias;
    }
    const math::float4& vertexPositionScaleBias() const override { return m_positionScaleBias; }
    const math::float3& boundMin() const override { return m_boundMin; }
    const math::float3& boundMax() const override { return m_boundMax; }
    float boundRadius() const override { return m_boundRadius; }

    /// Allocates the zero-filled block for the stored format; none may exist yet.
    virtual void allocate(const VertexFormat& vf, int vertices, int indices);
    /// Frees the block.
    virtual void deallocate();

    /// Nearest triangle to the camera first. Skinned primitives (bone weights in the
    /// format and bones given) place triangles with their first two bone influences.
    void sortFrontToBack(const math::float3& camera, const math::float4x4& world,
                         const math::float4x4* bones, int boneCount, SortBuffer& sortBuffer);
    /// Farthest triangle first.
    void sortBackToFront(const math::float3& camera, const math::float4x4& world,
                         const math::float4x4* bones, int boneCount, SortBuffer& sortBuffer);
    /// Triangles nearest to center() first.
    void sortInsideOut(SortBuffer& sortBuffer);
    /// Triangles farthest from center() first.
    void sortOutsideIn(SortBuffer& sortBuffer);

    /// Centre of the axis-aligned box of all vertex positions.
    math::float3 center() const;

    /// order[t] = t and distances[t] = squared distance of triangle t's centre to
    /// the camera, for all index count / 3 triangles (ranges are ignored).
    void getTriangleDistances(const math::float3& camera, const math::float4x4& world,
                              const math::float4x4* bones, int boneCount, unsigned short* order,
                              float* distances, int tricount) const;

    /// Rewrites the indices so that triangle i becomes the old triangle order[i];
    /// scratch holds index count entries.
    void reorderTriangles(const unsigned short* order, unsigned short* scratch);

private:
    math::float4 m_positionScaleBias{1.f, 0.f, 0.f, 0.f};
    math::float4 m_texCoordScaleBias{1.f, 0.f, 0.f, 0.f};
    math::float3 m_boundMin;
    math::float3 m_boundMax;
    float m_boundRadius = 0.f;
    std::unique_ptr<unsigned char[]> m_sysMemData;
    unsigned char* m_arrays[VertexFormat::DT_SIZE] = {};
    uint16_t* m_indexData = nullptr;
    std::unique_ptr<unsigned char[]> m_usedBone;
    int m_vertices = 0;
    uint16_t m_indices = 0;
    int m_vertexRangeBegin = 0;
    int m_vertexRangeEnd = 0;
    uint16_t m_indexRangeBegin = 0;
    uint16_t m_indexRangeEnd = 0;
    VertexFormat m_vf;
    uint8_t m_usedBones = 0;
    bool m_texCoordScaleBiasIdentity = true;

    enum class SortOrder { ASCENDING, DESCENDING };
    void sort(const math::float3& camera, const math::float4x4& world, const math::float4x4* bones,
              int boneCount, SortBuffer& sortBuffer, SortOrder order);
    int pitch(VertexFormat::DataType dt) const;
};

} // namespace gr
