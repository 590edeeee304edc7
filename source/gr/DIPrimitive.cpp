/*
 * Holds vertex and index data in one block of system memory, with a separate array for each vertex
 * data type and the 16-bit indices at the end. setFormat has to come first, since it sizes the
 * block and sets the pointers that the accessors use. Named setters and getters pass through
 * setVertexData and getVertexData, which convert between the caller's format and the stored one.
 * On top of that, packBones renumbers the bones that vertices refer to, and the sort methods
 * rewrite the index array in order of triangle distance.
 */
#include "gr/DIPrimitive.h"

#include "lang/Assert.h"
#include "lang/Math.h"
#include "lang/Numeric.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gr {

namespace {

bool isLockedFor(const DIPrimitive& p, int type) {
    return (p.locked() & type) != 0;
}

// Bone indices are read back as floats in a float4; this makes them usable as array subscripts.
int truncated(float f) {
    return lang::toInt32(static_cast<double>(f));
}

} // namespace

DIPrimitive::DIPrimitive() = default;

DIPrimitive::~DIPrimitive() {
    m_vertices = 0;
    m_indices = 0;
    m_vertexRangeBegin = m_vertexRangeEnd = 0;
    m_indexRangeBegin = m_indexRangeEnd = 0;
    m_vf = VertexFormat();
    m_usedBone.reset();
    m_usedBones = 0;
    // The qualified name fixes the call to this class's version; the derived part of the object is
    // already gone at this point.
    DIPrimitive::deallocate();
}

// Discards the old contents and starts over with new counts, so pointers handed out earlier by
// getVertexDataPtr or getIndexDataPtr become invalid. Both draw ranges are reset to cover
// everything.
void DIPrimitive::setFormat(const VertexFormat& vf, int vertices, int indices) {
    LANG_ASSERT(vertices > 0 && vertices < 10000000);
    // Indices are 16 bits wide for every primitive type.
    LANG_ASSERT(indices >= 0 && indices < 0x10000);
    // Whole triangles only, so that dividing the index count by 3 when sorting leaves no
    // remainder. The largest count, 65535, is itself a multiple of 3.
    if (type() == PRIM_TRILIST)
        LANG_ASSERT(indices % 3 == 0 && indices < 0x10000);

    m_usedBone.reset();
    m_usedBones = 0;
    m_vf = VertexFormat();
    m_vertices = 0;
    m_indices = 0;
    // Must come before allocate, which asserts that no block is held.
    deallocate();

    // The format has to be stored before allocate runs, which asserts that it matches the
    // argument.
    m_vf = vf;
    m_vertices = vertices;
    m_indices = static_cast<uint16_t>(indices);
    m_vertexRangeBegin = 0;
    m_vertexRangeEnd = vertices;
    m_indexRangeBegin = 0;
    m_indexRangeEnd = static_cast<uint16_t>(indices);
    allocate(vf, vertices, indices);
}

// Lays the arrays out one after another instead of interleaving them. With a 12-byte and a 4-byte
// element, a vertex size of 16 and 10 vertices, the arrays start at bytes 0 and 120 and the
// indices at 160.
void DIPrimitive::allocate(const VertexFormat& vf, int vertices, int indices) {
    LANG_ASSERT(m_sysMemData == nullptr);
    LANG_ASSERT(m_vf == vf);
    const int align = vf.alignEach();
    // An odd total is rounded up by the next step: 3 vertices of 15 bytes give 45, so the indices
    // start at 46, while an even 44 stays 44.
    size_t size = static_cast<size_t>(vf.vertexSize()) * vertices;
    // Keep the 16-bit indices on an even address whatever the element alignment.
    const size_t indexOffset = (size + 1) & ~static_cast<size_t>(1);
    size = indexOffset + 2 * static_cast<size_t>(indices);
    // The trailing parentheses zero the block, so elements that are not set yet read as zero
    // bytes. At least one byte is requested even for an empty layout.
    m_sysMemData.reset(new unsigned char[size > 0 ? size : 1]());

    size_t offset = 0;
    for (int dt = 0; dt < VertexFormat::DT_SIZE; ++dt) {
        const auto df = vf.getDataFormat(static_cast<VertexFormat::DataType>(dt));
        if (df == VertexFormat::DF_NONE) {
            // A null entry marks a data type that the format lacks; it takes no room in the block.
            m_arrays[dt] = nullptr;
            continue;
        }
        m_arrays[dt] = m_sysMemData.get() + offset;
        // Advances by the same aligned element size that pitch() returns. The two must stay in
        // step, or the accessors would address the wrong elements.
        offset += static_cast<size_t>(VertexFormat::getDataSizeAligned(df, align)) * vertices;
    }
    m_indexData =
        indices > 0 ? reinterpret_cast<uint16_t*>(m_sysMemData.get() + indexOffset) : nullptr;
}

// Clears the array and index pointers together with the block, since they point into it. Counts
// and format are left to the caller; setFormat and the destructor reset those themselves.
void DIPrimitive::deallocate() {
    m_sysMemData.reset();
    std::fill(std::begin(m_arrays), std::end(m_arrays), nullptr);
    m_indexData = nullptr;
}

int DIPrimitive::pitch(VertexFormat::DataType dt) const {
    return VertexFormat::getDataSizeAligned(m_vf.getDataFormat(dt), m_vf.alignEach());
}

// Converts count elements from srcFormat to the stored format. The source must be tightly packed,
// as its stride is the plain element size, while the destination advances by the aligned pitch. A
// count of 0 passes the checks.
void DIPrimitive::setVertexData(VertexFormat::DataType dt, int first, const void* data,
                                VertexFormat::DataFormat srcFormat, int count) {
    const VertexFormat::DataFormat dstdf = m_vf.getDataFormat(dt);
    LANG_ASSERT(VertexFormat::DF_NONE != dstdf);
    LANG_ASSERT(first >= 0 && count >= 0 && first + count <= m_vertices);
    const int p = pitch(dt);
    // Byte address of the first element: with first = 5 and a pitch of 12, writing starts 60 bytes
    // into the array.
    VertexFormat::copyData(m_arrays[dt] + static_cast<size_t>(first) * p, p, dstdf, data,
                           VertexFormat::getDataSize(srcFormat), srcFormat, count);
}

// Widens stored elements to float4, whatever their format. The object must be locked for reading,
// the format must contain the data type, and unlike in setVertexData the count must be at least 1.
void DIPrimitive::getVertexData(VertexFormat::DataType dt, int first, math::float4* out,
                                int count) const {
    LANG_ASSERT(isLockedFor(*this, LOCK_READ));
    LANG_ASSERT(first >= 0);
    LANG_ASSERT(count > 0);
    LANG_ASSERT(first + count <= m_vertices);
    LANG_ASSERT(dt >= 0 && dt < VertexFormat::DT_SIZE);
    LANG_ASSERT(m_vf.hasData(dt));
    const int p = pitch(dt);
    VertexFormat::copyData(out, static_cast<int>(sizeof(math::float4)), VertexFormat::DF_FLOAT4,
                           m_arrays[dt] + static_cast<size_t>(first) * p, p, m_vf.getDataFormat(dt),
                           count);
}

// The named setters take float4 input even where the stored format is smaller. Asking for a data
// type that the format lacks trips the assertion in setVertexData.
void DIPrimitive::setVertexPositions(int first, const math::float4* v, int count) {
    setVertexData(VertexFormat::DT_POSITION, first, v, VertexFormat::DF_FLOAT4, count);
}

// Transformed positions are a data type of their own, so a format with only DT_POSITION does not
// accept them.
void DIPrimitive::setVertexTransformedPositions(int first, const math::float4* v, int count) {
    setVertexData(VertexFormat::DT_POSITIONT, first, v, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexNormals(int first, const math::float4* v, int count) {
    setVertexData(VertexFormat::DT_NORMAL, first, v, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexDiffuseColors(int first, const math::float4* v, int count) {
    setVertexData(VertexFormat::DT_DIFFUSE, first, v, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexSpecularColors(int first, const math::float4* v, int count) {
    setVertexData(VertexFormat::DT_SPECULAR, first, v, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexTangents(int first, const math::float4* v, int count) {
    setVertexData(VertexFormat::DT_TANGENT, first, v, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexBoneWeights(int first, const math::float4* v, int count) {
    setVertexData(VertexFormat::DT_BONEWEIGHTS, first, v, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexBoneIndices(int first, const math::float4* v, int count) {
    setVertexData(VertexFormat::DT_BONEINDICES, first, v, VertexFormat::DF_FLOAT4, count);
}

void DIPrimitive::setVertexTextureCoordinates(int first, int layer, const math::float4* v,
                                              int count) {
    // Layers are addressed by adding to DT_TEX0, so the check keeps the sum from reaching a layer
    // the format does not have.
    LANG_ASSERT(layer >= 0 && layer < m_vf.textureCoordinates());
    setVertexData(static_cast<VertexFormat::DataType>(VertexFormat::DT_TEX0 + layer), first, v,
                  VertexFormat::DF_FLOAT4, count);
}

// The named getters share the conditions of getVertexData: a read lock, a count of at least 1 and
// a format that has the data.
void DIPrimitive::getVertexPositions(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_POSITION, first, out, count);
}

void DIPrimitive::getVertexNormals(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_NORMAL, first, out, count);
}

void DIPrimitive::getVertexDiffuseColors(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_DIFFUSE, first, out, count);
}

void DIPrimitive::getVertexSpecularColors(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_SPECULAR, first, out, count);
}

void DIPrimitive::getVertexTangents(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_TANGENT, first, out, count);
}

void DIPrimitive::getVertexBoneWeights(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_BONEWEIGHTS, first, out, count);
}

void DIPrimitive::getVertexBoneIndices(int first, math::float4* out, int count) const {
    getVertexData(VertexFormat::DT_BONEINDICES, first, out, count);
}

void DIPrimitive::getVertexTextureCoordinates(int first, int layer, math::float4* out,
                                              int count) const {
    LANG_ASSERT(layer >= 0 && layer < m_vf.textureCoordinates());
    getVertexData(static_cast<VertexFormat::DataType>(VertexFormat::DT_TEX0 + layer), first, out,
                  count);
}

// Accepts indices of 1, 2 or 4 bytes and stores them as 16 bits. The values are not compared with
// the vertex count here, so the caller must keep them below it; setIndices does check that.
void DIPrimitive::setIndexData(int first, const void* data, int indexSize, int count) {
    LANG_ASSERT(locked() & LOCK_WRITE);
    LANG_ASSERT(first >= 0);
    LANG_ASSERT(count > 0);
    LANG_ASSERT(first + count <= m_indices);
    uint16_t* d = m_indexData + first;
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (indexSize) {
    case 1:
        for (int i = 0; i < count; ++i)
            d[i] = bytes[i];
        break;
    case 2:
        std::memcpy(d, data, 2 * static_cast<size_t>(count));
        break;
    case 4:
        for (int i = 0; i < count; ++i) {
            uint32_t s;
            // Copying the bytes avoids any alignment demand on the caller's data.
            std::memcpy(&s, bytes + 4 * i, 4);
            d[i] = static_cast<uint16_t>(s);
            // Catches values that do not fit: 70000 would be stored as 4464 and fail the
            // comparison.
            LANG_ASSERT(d[i] == s);
        }
        break;
    default:
        // Repeats the permitted sizes as the condition, which is false on this path, so the
        // assertion names them when it fails.
        LANG_ASSERT(indexSize == 1 || indexSize == 2 || indexSize == 4);
    }
}

void DIPrimitive::setIndices(int first, const int* data, int count) {
    LANG_ASSERT(first >= 0 && count >= 0 && first + count <= m_indices);
    for (int i = 0; i < count; ++i) {
        const auto ix = static_cast<uint16_t>(data[i]);
        // Detects a value changed by the narrowing. An index of -1 becomes 65535 and fails here,
        // before the check against the vertex count.
        LANG_ASSERT(static_cast<int>(ix) == data[i]);
        LANG_ASSERT(static_cast<int>(ix) < m_vertices);
        m_indexData[first + i] = ix;
    }
}

void DIPrimitive::getIndices(int first, int* out, int count) const {
    LANG_ASSERT(first >= 0 && count >= 0 && first + count <= m_indices);
    for (int i = 0; i < count; ++i)
        out[i] = m_indexData[first + i];
}

// Gives direct access to the stored array without conversion. The caller must step by the returned
// pitch, not by the bare element size, and hold a lock; the pointer ends with the next setFormat.
void DIPrimitive::getVertexDataPtr(VertexFormat::DataType dt, unsigned char** data, int* pitchOut) {
    LANG_ASSERT(m_vf.hasData(dt));
    LANG_ASSERT(locked() != LOCK_NONE);
    *data = m_arrays[dt];
    *pitchOut = pitch(dt);
}

void DIPrimitive::getIndexDataPtr(unsigned short** data, int* pitchOut) {
    LANG_ASSERT(m_indices > 0);
    LANG_ASSERT(locked() != LOCK_NONE);
    LANG_ASSERT(m_indexData && "No index data");
    *data = m_indexData;
    *pitchOut = 2;
}

void DIPrimitive::setVertexRangeBegin(int begin) {
    // A begin must name an existing vertex while an end may equal the count: with 100 vertices,
    // begin runs from 0 to 99 and end from 0 to 100. The two are not compared with each other.
    LANG_ASSERT(begin >= 0 && begin < m_vertices);
    m_vertexRangeBegin = begin;
}

void DIPrimitive::setVertexRangeEnd(int end) {
    LANG_ASSERT(end >= 0 && end <= m_vertices);
    m_vertexRangeEnd = end;
}

void DIPrimitive::setIndexRangeBegin(int begin) {
    // Without indices no value passes this check, not even 0.
    LANG_ASSERT(begin >= 0 && begin < m_indices);
    m_indexRangeBegin = static_cast<uint16_t>(begin);
}

void DIPrimitive::setIndexRangeEnd(int end) {
    LANG_ASSERT(end >= 0 && end <= m_indices);
    m_indexRangeEnd = static_cast<uint16_t>(end);
}

// Stores the bounds as given. They are not derived from the vertices, and center() does not use
// them.
void DIPrimitive::setBound(const math::float3& min, const math::float3& max, float radius) {
    m_boundMin = min;
    m_boundMax = max;
    m_boundRadius = radius;
}

void DIPrimitive::setVertexPositionScaleBias(const math::float4& sb) {
    m_positionScaleBias = sb;
}

void DIPrimitive::setVertexTextureCoordinateScaleBias(const math::float4& sb) {
    m_texCoordScaleBias = sb;
    // Remembers whether the value is exactly (1, 0, 0, 0), so the flag has to be updated whenever
    // the value is. The comparison has no tolerance.
    m_texCoordScaleBiasIdentity = sb.x == 1.f && sb.y == 0.f && sb.z == 0.f && sb.w == 0.f;
}

void DIPrimitive::setUsedBones(const unsigned char* bones, int usedbones) {
    LANG_ASSERT(locked() & LOCK_WRITE);
    // The count is kept in 8 bits, hence the limit of 255.
    LANG_ASSERT(usedbones >= 0 && usedbones < 0x100);
    m_usedBone.reset();
    m_usedBones = static_cast<uint8_t>(usedbones);
    // With a count of 0 the bones pointer is not read and the table stays null.
    if (usedbones > 0) {
        m_usedBone.reset(new unsigned char[static_cast<size_t>(usedbones)]);
        std::memcpy(m_usedBone.get(), bones, static_cast<size_t>(usedbones));
    }
}

// Replaces sparse bone numbers by dense ones. If the vertices use bones 2, 5 and 9, m_usedBone
// becomes 2, 5, 9 and a vertex index of 5 becomes 1. The table leads from the new number back to
// the original bone.
void DIPrimitive::packBones() {
    LANG_ASSERT(locked() & LOCK_READ);
    // A table already present means the vertex indices may be renumbered, and running over them
    // again would mix new numbers with original ones.
    LANG_ASSERT(0 == m_usedBone);
    if (!m_vf.hasData(VertexFormat::DT_BONEINDICES))
        return;

    std::vector<math::float4> indices(static_cast<size_t>(m_vertices));
    std::vector<math::float4> weights(static_cast<size_t>(m_vertices));
    getVertexBoneIndices(0, indices.data(), m_vertices);
    if (m_vf.hasData(VertexFormat::DT_BONEWEIGHTS))
        getVertexBoneWeights(0, weights.data(), m_vertices);

    bool used[MAX_BONES] = {};
    int usedCount = 0;
    for (int v = 0; v < m_vertices; ++v) {
        const float ix[4] = {indices[v].x, indices[v].y, indices[v].z, indices[v].w};
        const float w[4] = {weights[v].x, weights[v].y, weights[v].z, weights[v].w};
        for (int k = 0; k < 4; ++k) {
            const int b = truncated(ix[k]);
            // Checked for all four indices whatever their weight, because the last loop looks each
            // of them up in remap.
            LANG_ASSERT(b >= 0 && b < MAX_BONES);
            // Only a positive weight makes a bone count as used. A bone named solely with zero
            // weight gets no slot, and its index becomes 0.
            if (w[k] > 0.f && !used[b]) {
                LANG_ASSERT(usedCount < MAX_BONES);
                used[b] = true;
                ++usedCount;
            }
        }
    }

    uint8_t remap[MAX_BONES] = {};
    if (usedCount > 0)
        m_usedBone.reset(new unsigned char[static_cast<size_t>(usedCount)]);
    int n = 0;
    // Going through the bones in ascending order fills remap and m_usedBone as inverses of each
    // other, with the slots sorted by original number.
    for (int b = 0; b < MAX_BONES; ++b) {
        if (used[b]) {
            remap[b] = static_cast<uint8_t>(n);
            m_usedBone[static_cast<size_t>(n++)] = static_cast<unsigned char>(b);
        }
    }
    m_usedBones = static_cast<uint8_t>(usedCount);

    for (int v = 0; v < m_vertices; ++v) {
        math::float4& i = indices[v];
        i = math::float4(remap[truncated(i.x)], remap[truncated(i.y)], remap[truncated(i.z)],
                         remap[truncated(i.w)]);
    }
    // Writes the renumbered indices back in the stored format, after the whole vertex set has been
    // translated in the local copy.
    setVertexBoneIndices(0, indices.data(), m_vertices);
}

// Finds the middle of the bounding box of the positions, not their average: x values of 0, 1 and
// 10 give 5. The limits start at opposite extremes so that the first vertex replaces them.
math::float3 DIPrimitive::center() const {
    math::float3 lo(lang::Float::MAX_VALUE, lang::Float::MAX_VALUE, lang::Float::MAX_VALUE);
    math::float3 hi(-lang::Float::MAX_VALUE, -lang::Float::MAX_VALUE, -lang::Float::MAX_VALUE);
    std::vector<math::float4> positions(static_cast<size_t>(m_vertices));
    getVertexPositions(0, positions.data(), m_vertices);
    for (const math::float4& p : positions) {
        lo = math::float3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = math::float3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    return math::float3((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
}

// Computes for each triangle the squared distance from the camera to the average of its corners.
// Squaring keeps the order of distances, so no square root is needed for sorting.
void DIPrimitive::getTriangleDistances(const math::float3& camera, const math::float4x4& world,
                                       const math::float4x4* bones, int boneworldtmcount,
                                       unsigned short* order, float* distances,
                                       int tricount) const {
    LANG_ASSERT(tricount == m_indices / 3 && "Invalid triangle count");
    LANG_ASSERT(boneworldtmcount >= 0 && boneworldtmcount < 256);
    // Skinning needs both weights in the format and bone matrices from the caller; otherwise the
    // stored positions are used as they are.
    const bool skinned = m_vf.hasData(VertexFormat::DT_BONEWEIGHTS) && bones != nullptr;
    const float third = 1.f / 3.f;
    const math::float4 c(camera, 1.f);

    for (int t = 0; t < tricount; ++t) {
        math::float4 point(0.f, 0.f, 0.f, 1.f);
        float sx = 0.f, sy = 0.f, sz = 0.f;
        for (int k = 0; k < 3; ++k) {
            const int vi = m_indexData[3 * t + k];
            math::float4 p;
            getVertexPositions(vi, &p, 1);
            if (!skinned) {
                sx += p.x;
                sy += p.y;
                sz += p.z;
                continue;
            }
            math::float4 b;
            math::float4 w;
            getVertexBoneIndices(vi, &b, 1);
            getVertexBoneWeights(vi, &w, 1);
            const int ix0 = truncated(b.x);
            const int ix1 = truncated(b.y);
            LANG_ASSERT(ix0 >= 0 && ix0 < boneworldtmcount);
            LANG_ASSERT(ix1 >= 0 && ix1 < boneworldtmcount);
            const int ix[2] = {ix0, ix1};
            // Two bones per vertex are blended, and the second weight is the remainder: a first
            // weight of 0.75 gives 0.25. The stored second weight is not read.
            const float weight[2] = {w.x, 1.f - w.x};
            for (int j = 0; j < 2; ++j) {
                const float* m = bones[ix[j]].data();
                sx += weight[j] * (m[0] * p.x + m[1] * p.y + m[2] * p.z + m[12]);
                sy += weight[j] * (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[13]);
                sz += weight[j] * (m[8] * p.x + m[9] * p.y + m[10] * p.z + m[14]);
            }
        }
        point = math::float4(sx * third, sy * third, sz * third, 1.f);
        // Skinned points skip the world matrix, so the bone matrices must already lead into the
        // space of the camera position.
        if (!skinned)
            point = world.transform(point);
        const float dx = point.x - c.x;
        const float dy = point.y - c.y;
        const float dz = point.z - c.z;
        const float dw = point.w - c.w;
        // The list starts as 0, 1, 2 and so on. Sorting moves these numbers while distances stays
        // indexed by the original triangle.
        order[t] = static_cast<unsigned short>(t);
        distances[t] = dx * dx + dy * dy + dz * dz + dw * dw;
    }
}

// Rebuilds the index array so that place i holds triangle order[i]. Triangles are collected in
// scratch first, because writing in place would overwrite some that are still to be moved. Scratch
// needs room for three entries per triangle.
void DIPrimitive::reorderTriangles(const unsigned short* order, unsigned short* scratch) {
    const int tricount = m_indices / 3;
    for (int i = 0; i < tricount; ++i) {
        const int newtri = order[i];
        LANG_ASSERT(newtri >= 0 && newtri < tricount);
        std::memcpy(scratch + 3 * i, m_indexData + 3 * newtri, 3 * sizeof(uint16_t));
    }
    std::memcpy(m_indexData, scratch, 3 * sizeof(uint16_t) * static_cast<size_t>(tricount));
}

void DIPrimitive::sort(const math::float3& camera, const math::float4x4& world,
                       const math::float4x4* bones, int boneCount, SortBuffer& sortBuffer,
                       SortOrder direction) {
    LANG_ASSERT(m_indices > 0 && m_indexData && "Only indexed primitives can be sorted");
    // Any lock passes here, but reading the positions further down asserts read access.
    LANG_ASSERT(locked() != LOCK_NONE);
    const int tricount = m_indices / 3;
    // One short buffer serves two purposes: with 6 indices there are 2 triangles, so it has 8
    // entries, 2 for the order and the following 6 as scratch for reorderTriangles.
    sortBuffer.reset(m_indices + tricount, tricount);
    unsigned short* order = sortBuffer.indexBuffer();
    float* distances = sortBuffer.floatBuffer();
    getTriangleDistances(camera, world, bones, boneCount, order, distances, tricount);
    // std::sort is not stable, so triangles at equal distance may come out in either order.
    if (direction == SortOrder::ASCENDING)
        std::sort(order, order + tricount, [distances](unsigned short a, unsigned short b) {
            return distances[a] < distances[b];
        });
    else
        std::sort(order, order + tricount, [distances](unsigned short a, unsigned short b) {
            return distances[a] > distances[b];
        });
    reorderTriangles(order, order + tricount);
}

void DIPrimitive::sortFrontToBack(const math::float3& camera, const math::float4x4& world,
                                  const math::float4x4* bones, int boneCount,
                                  SortBuffer& sortBuffer) {
    sort(camera, world, bones, boneCount, sortBuffer, SortOrder::ASCENDING);
}

void DIPrimitive::sortBackToFront(const math::float3& camera, const math::float4x4& world,
                                  const math::float4x4* bones, int boneCount,
                                  SortBuffer& sortBuffer) {
    // Farthest triangles come first, the order that blending of transparent surfaces usually
    // needs.
    sort(camera, world, bones, boneCount, sortBuffer, SortOrder::DESCENDING);
}

void DIPrimitive::sortInsideOut(SortBuffer& sortBuffer) {
    // The center takes the camera's place. It is computed from the stored positions, so the world
    // matrix is the identity and no bones are passed, which keeps both in the same space.
    sort(center(), math::float4x4(1.f), nullptr, 0, sortBuffer, SortOrder::ASCENDING);
}

void DIPrimitive::sortOutsideIn(SortBuffer& sortBuffer) {
    // Same measure as sortInsideOut, with the triangles farthest from the center first.
    sort(center(), math::float4x4(1.f), nullptr, 0, sortBuffer, SortOrder::DESCENDING);
}

} // namespace gr
