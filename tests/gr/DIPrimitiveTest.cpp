/*
 * Exercises DIPrimitive, which keeps vertex and index data in system memory, through a minimal
 * concrete subclass. Data goes in as float4 or raw arrays, is converted to the stored vertex
 * format, and comes back through the matching getters. On top of that storage the tests check bone
 * packing, triangle distances and the sorts that rewrite the index array. The death tests pin down
 * the preconditions by matching the text of the failed check, so rewording a check in the class
 * can break them.
 */
#include "gr/DIPrimitive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using gr::DIPrimitive;
using gr::Primitive;
using gr::VertexFormat;

// The smallest complete primitive: the system-memory part with a type and a lock
// state the test chooses.
class TestPrimitive : public DIPrimitive {
public:
    // The lock state is an int because combining two enumerators with | yields one; the cast turns
    // it back. Type and lock state are set before setFormat runs, because the rules for the index
    // count depend on type(). Inside this constructor body the virtual call already reaches the
    // override below.
    TestPrimitive(PrimType type, const VertexFormat& vf, int vertices, int indices,
                  int lockState = LOCK_READ | LOCK_WRITE)
        : m_type(type), m_lockState(static_cast<LockType>(lockState)) {
        setFormat(vf, vertices, indices);
    }

    void setShader(gr::Shader*) override {}
    void render() override {}
    PrimType type() const override { return m_type; }
    gr::Shader* shader() const override { return nullptr; }
    // Fixed for the object's lifetime. No lock or unlock call is involved, so a test picks the
    // state once in the constructor and the data accessors check against it.
    LockType locked() const override { return m_lockState; }

private:
    PrimType m_type;
    LockType m_lockState;
};

// Three floats, 12 bytes a vertex, with no normals, colours or texture layers. The death tests
// depend on those being absent.
VertexFormat positionsOnly(VertexFormat::DataFormat df = VertexFormat::DF_FLOAT3) {
    VertexFormat vf;
    vf.addPosition(df);
    return vf;
}

// Reads the complete index array from position 0, whatever index range is set, and widens the
// values to int for comparison with plain lists.
std::vector<int> indicesOf(const DIPrimitive& p) {
    std::vector<int> out(static_cast<size_t>(p.indices()));
    p.getIndices(0, out.data(), p.indices());
    return out;
}

// A new primitive covers everything it holds, with half-open ranges: begin is included and end is
// not.
TEST(DIPrimitive, SetFormatCoversTheWholePrimitive) {
    TestPrimitive p(Primitive::PRIM_TRILIST, positionsOnly(), 100, 300);
    EXPECT_EQ(p.vertices(), 100);
    EXPECT_EQ(p.indices(), 300);
    EXPECT_EQ(p.vertexRangeBegin(), 0);
    EXPECT_EQ(p.vertexRangeEnd(), 100);
    EXPECT_EQ(p.indexRangeBegin(), 0);
    EXPECT_EQ(p.indexRangeEnd(), 300);
    EXPECT_TRUE(p.vertexFormat() == positionsOnly());
    EXPECT_EQ(p.usedBones(), 0);
    EXPECT_EQ(p.usedBoneArray(), nullptr);
    EXPECT_TRUE(p.vertexTextureCoordinateScaleBiasIsIdentity());
    EXPECT_EQ(p.vertexPositionScaleBias().x, 1.f);
    EXPECT_EQ(p.boundRadius(), 0.f);

    // The end may equal the vertex count, 100, while the begin must stay below it, so 99 is the
    // largest begin accepted.
    p.setVertexRangeEnd(100);
    p.setVertexRangeBegin(99);
    p.setIndexRangeBegin(3);
    p.setIndexRangeEnd(9);
    EXPECT_EQ(p.vertexRangeBegin(), 99);
    EXPECT_EQ(p.indexRangeBegin(), 3);
    EXPECT_EQ(p.indexRangeEnd(), 9);
}

// Vertex data is kept as one array per data type, not interleaved. For 5 vertices the arrays take
// 60, 20 and 20 bytes, and the indices follow at byte 100 of the same block.
TEST(DIPrimitive, KeepsOneZeroFilledArrayPerDataType) {
    VertexFormat vf;
    vf.addPosition(VertexFormat::DF_FLOAT3);
    vf.addDiffuse(VertexFormat::DF_BYTE3);
    vf.addTextureCoordinate(VertexFormat::DF_SHORT2);
    // Rounds each element up to a multiple of four bytes. The three-byte colour therefore gets a
    // pitch of 4, while the 12-byte position and the 4-byte texture coordinate keep theirs.
    vf.setAlignEach(4);
    TestPrimitive p(Primitive::PRIM_TRISTRIP, vf, 5, 4);

    struct Case {
        VertexFormat::DataType dt;
        int pitch;
    };
    const Case cases[] = {
        {VertexFormat::DT_POSITION, 12}, {VertexFormat::DT_DIFFUSE, 4}, {VertexFormat::DT_TEX0, 4}};
    // Null for the first array, which has no predecessor to be compared with.
    unsigned char* previousEnd = nullptr;
    for (const Case& c : cases) {
        unsigned char* data = nullptr;
        int pitch = 0;
        p.getVertexDataPtr(c.dt, &data, &pitch);
        EXPECT_EQ(pitch, c.pitch) << VertexFormat::toString(c.dt);
        EXPECT_EQ(std::vector<unsigned char>(data, data + 5 * pitch),
                  std::vector<unsigned char>(static_cast<size_t>(5 * pitch), 0));
        if (previousEnd) {
            EXPECT_EQ(data, previousEnd) << "arrays follow in data-type order";
        }
        previousEnd = data + 5 * pitch;
    }
    unsigned short* idx = nullptr;
    int ipitch = 0;
    p.getIndexDataPtr(&idx, &ipitch);
    EXPECT_EQ(ipitch, 2);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(idx), previousEnd);
}

TEST(DIPrimitive, TypedAccessorsConvertThroughTheStoredFormat) {
    VertexFormat vf;
    vf.addPosition(VertexFormat::DF_FLOAT3);
    vf.addDiffuse(VertexFormat::DF_BYTE4);
    vf.addTextureCoordinate(VertexFormat::DF_FLOAT2);
    vf.addTextureCoordinate(VertexFormat::DF_SHORT2);
    vf.setDataFormat(VertexFormat::DT_NORMAL, VertexFormat::DF_HALF3);
    TestPrimitive p(Primitive::PRIM_POINTLIST, vf, 3, 0);

    const math::float4 in[2] = {{1.5f, 2.f, 3.f, 4.f}, {-1.f, 0.25f, 100.f, 7.f}};
    // The first argument is the first vertex written and the last is the number of vertices.
    // Vertices 1 and 2 are filled here, and vertex 0 is left for the zero check further down.
    p.setVertexPositions(1, in, 2);
    p.setVertexDiffuseColors(0, in, 2);
    // The second argument picks the texture layer. Layer 1 was added as two shorts, so -1 survives
    // while z and w are lost.
    p.setVertexTextureCoordinates(0, 1, in, 2);
    p.setVertexNormals(2, in, 1);

    math::float4 out[2];
    p.getVertexPositions(1, out, 2);
    EXPECT_EQ(out[0].x, 1.5f);
    EXPECT_EQ(out[0].w, 0.f) << "three components stored";
    EXPECT_EQ(out[1].z, 100.f);
    p.getVertexDiffuseColors(0, out, 2);
    EXPECT_EQ(out[0].x, 1.f) << "bytes truncate";
    EXPECT_EQ(out[1].y, 0.f);
    EXPECT_EQ(out[1].w, 7.f);
    p.getVertexTextureCoordinates(0, 1, out, 2);
    EXPECT_EQ(out[1].x, -1.f);
    EXPECT_EQ(out[1].z, 0.f);
    p.getVertexNormals(2, out, 1);
    EXPECT_EQ(out[0].y, 2.f);
    p.getVertexPositions(0, out, 1);
    EXPECT_EQ(out[0].x, 0.f) << "untouched vertices stay zero";

    // Raw source data of another format.
    const int16_t shorts[] = {7, -8};
    // The format argument describes the source, not the storage. Two shorts are converted to the
    // two floats of layer 0.
    p.setVertexData(VertexFormat::DT_TEX0, 2, shorts, VertexFormat::DF_SHORT2, 1);
    p.getVertexData(VertexFormat::DT_TEX0, 2, out, 1);
    EXPECT_EQ(out[0].x, 7.f);
    EXPECT_EQ(out[0].y, -8.f);
}

// Indices are stored as 16 bits whatever the source width. The primitive needs 70000 vertices here
// because an index must be below the vertex count, and 65535 is one of those tested.
TEST(DIPrimitive, IndicesOfEverySize) {
    TestPrimitive p(Primitive::PRIM_LINELIST, positionsOnly(), 70000, 6);
    const uint8_t bytes[] = {1, 255};
    const uint16_t shorts[] = {2, 65535};
    const uint32_t ints[] = {3, 40000};
    p.setIndexData(0, bytes, 1, 2);
    p.setIndexData(2, shorts, 2, 2);
    p.setIndexData(4, ints, 4, 2);
    EXPECT_EQ(indicesOf(p), (std::vector<int>{1, 255, 2, 65535, 3, 40000}));

    const int more[] = {9, 65000};
    // Overwrites positions 1 and 2 only: 255 becomes 9 and 2 becomes 65000, while the neighbours
    // on both sides stay.
    p.setIndices(1, more, 2);
    EXPECT_EQ(indicesOf(p), (std::vector<int>{1, 9, 65000, 65535, 3, 40000}));
}

// Identity means a scale of 1 in x and zero bias in the rest. The comparison is by value, so
// negative zero counts as zero.
TEST(DIPrimitive, TextureCoordinateScaleBiasIdentity) {
    struct Case {
        math::float4 sb;
        bool identity;
    };
    const Case cases[] = {{{1.f, 0.f, -0.f, 0.f}, true},
                          {{1.f, 0.f, 0.f, 0.5f}, false},
                          {{2.f, 0.f, 0.f, 0.f}, false},
                          {{1.f, 0.1f, 0.f, 0.f}, false}};
    TestPrimitive p(Primitive::PRIM_POINTLIST, positionsOnly(), 1, 0);
    for (const Case& c : cases) {
        p.setVertexTextureCoordinateScaleBias(c.sb);
        EXPECT_EQ(p.vertexTextureCoordinateScaleBiasIsIdentity(), c.identity)
            << c.sb.x << " " << c.sb.y << " " << c.sb.z << " " << c.sb.w;
        EXPECT_EQ(p.vertexTextureCoordinateScaleBias().w, c.sb.w);
    }
}

// The bone list is copied, shown by the differing pointer, so the caller's array need not outlive
// the call. A null pointer with count 0 clears the list, and the getter then returns null again.
TEST(DIPrimitive, StoresBoundsAndUsedBones) {
    TestPrimitive p(Primitive::PRIM_POINTLIST, positionsOnly(), 1, 0);
    p.setBound({-1.f, -2.f, -3.f}, {1.f, 2.f, 3.f}, 4.f);
    EXPECT_EQ(p.boundMin().y, -2.f);
    EXPECT_EQ(p.boundMax().z, 3.f);
    EXPECT_EQ(p.boundRadius(), 4.f);

    const unsigned char bones[] = {4, 2, 9};
    p.setUsedBones(bones, 3);
    ASSERT_EQ(p.usedBones(), 3);
    EXPECT_NE(p.usedBoneArray(), bones);
    EXPECT_EQ(p.usedBoneArray()[2], 9);
    p.setUsedBones(nullptr, 0);
    EXPECT_EQ(p.usedBones(), 0);
    EXPECT_EQ(p.usedBoneArray(), nullptr);
}

// Packing collects the bones that carry weight, in ascending order, and replaces each stored bone
// index by its position in that list. Bones 3 and 7 are used, so 3 becomes 0 and 7 becomes 1, and
// vertex 0 changes from 7, 3 to 1, 0. Bone 9 has no weight anywhere, gets no entry and is
// rewritten to 0.
TEST(DIPrimitive, PackBonesListsUsedBonesAndRewritesIndices) {
    VertexFormat vf = positionsOnly();
    vf.setDataFormat(VertexFormat::DT_BONEWEIGHTS, VertexFormat::DF_FLOAT4);
    vf.setDataFormat(VertexFormat::DT_BONEINDICES, VertexFormat::DF_SHORT4);
    TestPrimitive p(Primitive::PRIM_POINTLIST, vf, 2, 0);
    const math::float4 indices[2] = {{7.f, 3.f, 9.f, 0.f}, {3.f, 3.f, 3.f, 3.f}};
    const math::float4 weights[2] = {{0.5f, 0.5f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}};
    p.setVertexBoneIndices(0, indices, 2);
    p.setVertexBoneWeights(0, weights, 2);

    p.packBones();
    ASSERT_EQ(p.usedBones(), 2);
    EXPECT_EQ(p.usedBoneArray()[0], 3);
    EXPECT_EQ(p.usedBoneArray()[1], 7);
    math::float4 out[2];
    p.getVertexBoneIndices(0, out, 2);
    EXPECT_EQ(out[0].x, 1.f);
    EXPECT_EQ(out[0].y, 0.f);
    EXPECT_EQ(out[0].z, 0.f) << "bone 9 has weight 0 only";
    EXPECT_EQ(out[1].w, 0.f);
}

// A format without bone indices leaves packBones nothing to collect. The call is allowed and the
// list stays empty.
TEST(DIPrimitive, PackBonesWithoutBoneIndicesDoesNothing) {
    TestPrimitive p(Primitive::PRIM_POINTLIST, positionsOnly(), 2, 0);
    p.packBones();
    EXPECT_EQ(p.usedBones(), 0);
}

// Three triangles whose centres lie at squared distances 4, 1 and 9 from the
// origin: (2, 0, 0), (1, 0, 0) and (0, 3, 0).
TestPrimitive* threeTriangles() {
    // Returned as a raw pointer with ownership passing to the caller. The tests assign it to a
    // lang::Ptr at once.
    auto* p = new TestPrimitive(Primitive::PRIM_TRILIST, positionsOnly(), 9, 9);
    const math::float3 centres[3] = {{2.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 3.f, 0.f}};
    std::vector<math::float4> v;
    // The offsets of +0.5 and -0.5 cancel out, so the average of the three corners is exactly the
    // centre: (2.5 + 1.5 + 2) / 3 = 2 for the first triangle.
    for (const math::float3& c : centres) {
        v.emplace_back(c.x + 0.5f, c.y, c.z, 1.f);
        v.emplace_back(c.x - 0.5f, c.y, c.z, 1.f);
        v.emplace_back(c.x, c.y, c.z, 1.f);
    }
    p->setVertexPositions(0, v.data(), 9);
    // Vertices are not shared: triangle k uses 3k to 3k + 2. After a sort the first index of a
    // group therefore tells which triangle moved there, for example 3 for triangle 1.
    const int idx[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    p->setIndices(0, idx, 9);
    return p;
}

TEST(DIPrimitive, SortsTrianglesByDistanceToTheCamera) {
    struct Case {
        const char* what;
        bool frontToBack;
        std::vector<int> indices;
    };
    const Case cases[] = {
        {"front to back: 1, 4, 9", true, {3, 4, 5, 0, 1, 2, 6, 7, 8}},
        {"back to front: 9, 4, 1", false, {6, 7, 8, 0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // Each case needs fresh triangles because sorting rewrites the index array in place, and
        // the second case would otherwise start from the first one's result.
        lang::Ptr<TestPrimitive> p = threeTriangles();
        gr::SortBuffer buffer;
        const math::float4x4 world(1.f);
        if (c.frontToBack)
            p->sortFrontToBack({0.f, 0.f, 0.f}, world, nullptr, 0, buffer);
        else
            p->sortBackToFront({0.f, 0.f, 0.f}, world, nullptr, 0, buffer);
        EXPECT_EQ(indicesOf(*p), c.indices) << c.what;
    }
}

// Moving the world by -2 in x puts the centres at (0, 0, 0), (-1, 0, 0) and (-2, 3, 0), with
// squared distances 0, 1 and 4 + 9 = 13. The results come out in triangle order, unsorted; sorting
// is a separate step.
TEST(DIPrimitive, DistancesUseTheWorldTransform) {
    lang::Ptr<TestPrimitive> p = threeTriangles();
    math::float4x4 world(1.f);
    world.setTranslation({-2.f, 0.f, 0.f});
    unsigned short order[3];
    float distances[3];
    p->getTriangleDistances({0.f, 0.f, 0.f}, world, nullptr, 0, order, distances, 3);
    EXPECT_EQ(order[2], 2);
    EXPECT_FLOAT_EQ(distances[0], 0.f);
    EXPECT_FLOAT_EQ(distances[1], 1.f);
    EXPECT_FLOAT_EQ(distances[2], 13.f);
}

// Skinning replaces the world transform rather than adding to it. Bone 0 moves the point by 10
// with weight 0.25, giving 2.5; bone 1 is the identity and leaves a point at the origin where it
// is. If the world were applied too, its shift of 100 would swamp that result.
TEST(DIPrimitive, SkinnedDistancesBlendTwoBonesAndSkipTheWorld) {
    VertexFormat vf = positionsOnly();
    vf.setDataFormat(VertexFormat::DT_BONEWEIGHTS, VertexFormat::DF_FLOAT4);
    vf.setDataFormat(VertexFormat::DT_BONEINDICES, VertexFormat::DF_FLOAT4);
    TestPrimitive p(Primitive::PRIM_TRILIST, vf, 3, 3);
    // With the vertices at the origin, the whole distance comes from the transforms.
    const math::float4 zero[3] = {};
    const math::float4 bones[3] = {
        {0.f, 1.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}};
    const math::float4 weights[3] = {
        {0.25f, 0.f, 0.f, 0.f}, {0.25f, 0.f, 0.f, 0.f}, {0.25f, 0.f, 0.f, 0.f}};
    p.setVertexPositions(0, zero, 3);
    p.setVertexBoneIndices(0, bones, 3);
    p.setVertexBoneWeights(0, weights, 3);
    const int idx[3] = {0, 1, 2};
    p.setIndices(0, idx, 3);

    // A bone moves a point by elements 12 to 14 of its storage.
    math::float4x4 boneTms[2] = {math::float4x4(1.f), math::float4x4(1.f)};
    // Column 3, row 0 is element 12 of the storage, the x translation.
    boneTms[0][3][0] = 10.f;
    math::float4x4 world(1.f);
    world.setTranslation({100.f, 0.f, 0.f});
    unsigned short order[1];
    float distance[1];
    p.getTriangleDistances({0.f, 0.f, 0.f}, world, boneTms, 2, order, distance, 1);
    EXPECT_FLOAT_EQ(distance[0], 2.5f * 2.5f);

    p.getTriangleDistances({0.f, 0.f, 0.f}, world, nullptr, 0, order, distance, 1);
    EXPECT_FLOAT_EQ(distance[0], 100.f * 100.f) << "without bones the world applies";
}

// The centre is the middle of the bounding box, not an average of vertices, and the inside-out and
// outside-in sorts measure from it instead of from a camera.
TEST(DIPrimitive, CenterAndCentreSorts) {
    TestPrimitive box(Primitive::PRIM_POINTLIST, positionsOnly(), 2, 0);
    const math::float4 corners[2] = {{0.f, 0.f, 0.f, 1.f}, {2.f, 4.f, -2.f, 1.f}};
    box.setVertexPositions(0, corners, 2);
    const math::float3 c = box.center();
    EXPECT_EQ(c.x, 1.f);
    EXPECT_EQ(c.y, 2.f);
    EXPECT_EQ(c.z, -1.f);

    // The three triangles' box spans x -0.5..2.5 and y 0..3: centre (1, 1.5, 0),
    // so the centres lie at 3.25, 2.25 and 3.25 from it.
    lang::Ptr<TestPrimitive> p = threeTriangles();
    gr::SortBuffer buffer;
    p->sortInsideOut(buffer);
    // Triangles 0 and 2 tie at 3.25, so their relative order is left unchecked. Only the place of
    // triangle 1 is fixed: first here, last, at position 6, after the opposite sort.
    EXPECT_EQ(indicesOf(*p)[0], 3);
    p->sortOutsideIn(buffer);
    EXPECT_EQ(indicesOf(*p)[6], 3);
}

// Entry i of the order names the old triangle that goes to place i. Repeats are accepted, so 2, 2,
// 0 doubles triangle 2 and drops triangle 1. The scratch array has room for all nine indices;
// without a copy, triangle 0 would be overwritten before it is moved to place 2.
TEST(DIPrimitive, ReorderTrianglesMovesWholeTriangles) {
    lang::Ptr<TestPrimitive> p = threeTriangles();
    const unsigned short order[3] = {2, 2, 0};
    unsigned short scratch[9];
    p->reorderTriangles(order, scratch);
    EXPECT_EQ(indicesOf(*p), (std::vector<int>{6, 7, 8, 6, 7, 8, 0, 1, 2}));
}

// Bounds checked when the format is set. The multiple-of-three rule belongs to triangle lists, so
// a strip with four indices is accepted.
TEST(DIPrimitiveDeath, LimitsAreProgrammingErrors) {
    const VertexFormat vf = positionsOnly();
    EXPECT_DEATH(TestPrimitive(Primitive::PRIM_TRILIST, vf, 0, 0), "vertices > 0");
    EXPECT_DEATH(TestPrimitive(Primitive::PRIM_TRILIST, vf, 10000000, 0), "10000000");
    EXPECT_DEATH(TestPrimitive(Primitive::PRIM_TRILIST, vf, 4, 4), "indices % 3");
    TestPrimitive strip(Primitive::PRIM_TRISTRIP, vf, 4, 4);
    EXPECT_EQ(strip.indices(), 4);

    // 16-bit indices cannot count 65536 of them, whatever the type.
    for (Primitive::PrimType type :
         {Primitive::PRIM_POINTLIST, Primitive::PRIM_LINELIST, Primitive::PRIM_LINESTRIP,
          Primitive::PRIM_TRILIST, Primitive::PRIM_TRISTRIP, Primitive::PRIM_TRIFAN})
        EXPECT_DEATH(TestPrimitive(type, vf, 4, 65536 + (type == Primitive::PRIM_TRILIST ? 2 : 0)),
                     "0x10000")
            << type;
    // The largest count allowed, and the range end, which equals the count, is reported without
    // wrapping.
    TestPrimitive largest(Primitive::PRIM_TRIFAN, vf, 4, 65535);
    EXPECT_EQ(largest.indices(), 65535);
    EXPECT_EQ(largest.indexRangeEnd(), 65535);
}

// Each call breaks one rule just past its limit where there is one: with 100 vertices the last
// valid index is 99, and reading 2 vertices from 99 would need 101. The expected texts are regular
// expressions, hence the escaped plus sign and brackets.
TEST(DIPrimitiveDeath, BadArgumentsAreProgrammingErrors) {
    TestPrimitive p(Primitive::PRIM_TRILIST, positionsOnly(), 100, 3);
    EXPECT_DEATH(p.setVertexRangeBegin(100), "begin < m_vertices");
    EXPECT_DEATH(p.setVertexRangeEnd(101), "end <= m_vertices");
    EXPECT_DEATH(p.setIndexRangeBegin(3), "begin < m_indices");
    const int tooBig[] = {100};
    EXPECT_DEATH(p.setIndices(0, tooBig, 1), "m_vertices");
    const uint32_t wide[] = {70000};
    // 70000 does not fit into 16 bits and would be cut to 4464. The check compares the narrowed
    // value with the source, so the loss is caught rather than stored.
    EXPECT_DEATH(p.setIndexData(0, wide, 4, 1), "d\\[i\\] == s");
    EXPECT_DEATH(p.setIndexData(0, wide, 3, 1), "indexSize");
    math::float4 v;
    EXPECT_DEATH(p.getVertexData(VertexFormat::DT_NORMAL, 0, &v, 1), "hasData");
    EXPECT_DEATH(p.getVertexPositions(99, &v, 2), "first \\+ count <= m_vertices");
    EXPECT_DEATH(p.setVertexNormals(0, &v, 1), "DF_NONE != dstdf");
    EXPECT_DEATH(p.setVertexTextureCoordinates(0, 0, &v, 1), "layer");
    EXPECT_DEATH(p.setOpacity(1), "setOpacity");

    // Zero indices are legal for a primitive, but sorting and direct index access need an index
    // array to work on.
    TestPrimitive unindexed(Primitive::PRIM_TRILIST, positionsOnly(), 3, 0);
    gr::SortBuffer buffer;
    EXPECT_DEATH(unindexed.sortInsideOut(buffer), "Only indexed primitives can be sorted");
    unsigned short* idx;
    int pitch;
    EXPECT_DEATH(unindexed.getIndexDataPtr(&idx, &pitch), "m_indices > 0");
}

// Reading needs the read lock, changing indices or the bone list needs the write lock, and a raw
// data pointer needs some lock to be held. The other arguments are valid, so the lock state is
// what stops each call.
TEST(DIPrimitiveDeath, DataNeedsTheRightLock) {
    const VertexFormat vf = positionsOnly();
    TestPrimitive writeOnly(Primitive::PRIM_TRILIST, vf, 3, 3, gr::ContextObject::LOCK_WRITE);
    TestPrimitive readOnly(Primitive::PRIM_TRILIST, vf, 3, 3, gr::ContextObject::LOCK_READ);
    TestPrimitive none(Primitive::PRIM_TRILIST, vf, 3, 3, gr::ContextObject::LOCK_NONE);
    math::float4 v;
    EXPECT_DEATH(writeOnly.getVertexPositions(0, &v, 1), "LOCK_READ");
    const uint16_t idx[] = {0};
    EXPECT_DEATH(readOnly.setIndexData(0, idx, 2, 1), "LOCK_WRITE");
    EXPECT_DEATH(readOnly.setUsedBones(nullptr, 0), "LOCK_WRITE");
    unsigned char* data;
    int pitch;
    EXPECT_DEATH(none.getVertexDataPtr(VertexFormat::DT_POSITION, &data, &pitch), "LOCK_NONE");
}

} // namespace
