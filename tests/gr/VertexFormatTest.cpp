/*
 * Pins down how VertexFormat measures, stores, converts and copies vertex elements, mostly through
 * tables of cases with exact expected bytes. Single elements go through two helpers: one turns a
 * float4 into the stored bytes, the other turns bytes back into a float4, so each direction can be
 * checked alone against literal data. Multi-byte values are expected low byte first. Layout tests
 * build small formats and compare the resulting sizes and slots, and the last test covers calls
 * that must stop the program.
 */
#include "gr/VertexFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using gr::VertexFormat;
using Bytes = std::vector<uint8_t>;

// The buffer has exactly the element's size, so the result shows every byte written and leaves no
// slack for a longer write.
Bytes stored(VertexFormat::DataFormat df, const math::float4& v) {
    Bytes b(static_cast<size_t>(VertexFormat::getDataSize(df)));
    VertexFormat::setData(df, b.data(), v);
    return b;
}

// The output starts at 9 in all components, which tells a component set to 0 apart from one that
// getData never touched.
math::float4 read(VertexFormat::DataFormat df, const Bytes& b) {
    math::float4 v(9.f, 9.f, 9.f, 9.f);
    VertexFormat::getData(df, b.data(), &v);
    return v;
}

// Comparison is exact, which also works for infinities but never for NaN, as NaN differs from
// itself.
void expectEq(const math::float4& v, float x, float y, float z, float w, const char* what) {
    EXPECT_EQ(v.x, x) << what;
    EXPECT_EQ(v.y, y) << what;
    EXPECT_EQ(v.z, z) << what;
    EXPECT_EQ(v.w, w) << what;
}

TEST(VertexFormat, ElementSizesAndDimensions) {
    struct Case {
        VertexFormat::DataFormat df;
        int bytes, dim, aligned4;
    };
    // The aligned size rounds the byte count up to a multiple of 4: DF_SHORT3 goes from 6 to 8,
    // DF_BYTE3 from 3 to 4. DF_PACKED5551 has four components in only 2 bytes, so size can't be
    // derived from the dimension. The raw value 17 must give zeros, as DF_NONE does, and not stop
    // the program.
    const Case cases[] = {
        {VertexFormat::DF_NONE, 0, 0, 0},     {VertexFormat::DF_FLOAT1, 4, 1, 4},
        {VertexFormat::DF_SHORT1, 2, 1, 4},   {VertexFormat::DF_BYTE1, 1, 1, 4},
        {VertexFormat::DF_FLOAT2, 8, 2, 8},   {VertexFormat::DF_SHORT2, 4, 2, 4},
        {VertexFormat::DF_BYTE2, 2, 2, 4},    {VertexFormat::DF_FLOAT3, 12, 3, 12},
        {VertexFormat::DF_SHORT3, 6, 3, 8},   {VertexFormat::DF_BYTE3, 3, 3, 4},
        {VertexFormat::DF_FLOAT4, 16, 4, 16}, {VertexFormat::DF_SHORT4, 8, 4, 8},
        {VertexFormat::DF_BYTE4, 4, 4, 4},    {VertexFormat::DF_PACKED5551, 2, 4, 4},
        {VertexFormat::DF_HALF2, 4, 2, 4},    {VertexFormat::DF_HALF3, 6, 3, 8},
        {VertexFormat::DF_HALF4, 8, 4, 8},    {static_cast<VertexFormat::DataFormat>(17), 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VertexFormat::getDataSize(c.df), c.bytes) << c.df;
        EXPECT_EQ(VertexFormat::getDataDim(c.df), c.dim) << c.df;
        EXPECT_EQ(VertexFormat::getDataSizeAligned(c.df, 4), c.aligned4) << c.df;
    }
    EXPECT_EQ(VertexFormat::getDataSizeAligned(VertexFormat::DF_BYTE3, 16), 16);
    EXPECT_EQ(VertexFormat::getDataSizeAligned(VertexFormat::DF_BYTE3, 1), 3);
}

TEST(VertexFormat, VertexSizesAddAlignedElements) {
    VertexFormat empty;
    EXPECT_EQ(empty.vertexSize(), 0);
    EXPECT_EQ(empty.textureCoordinates(), 0);
    EXPECT_EQ(empty.alignEach(), 1);

    // 12 + 8 + 8 = 28; each element is a multiple of 4 already, so the alignment adds nothing yet.
    VertexFormat vf;
    vf.addPosition(VertexFormat::DF_FLOAT3);
    vf.addTextureCoordinate(VertexFormat::DF_FLOAT2);
    vf.addTextureCoordinate(VertexFormat::DF_FLOAT2);
    vf.setAlignEach(4);
    EXPECT_EQ(vf.vertexSize(), 28);
    EXPECT_EQ(vf.textureCoordinates(), 2);

    // The three bytes take 4 when each element is aligned to 4, giving 32, and 3 when packed,
    // giving 31. Changing the alignment afterwards therefore affects elements added before.
    vf.addDiffuse(VertexFormat::DF_BYTE3);
    EXPECT_EQ(vf.vertexSize(), 32);
    vf.setAlignEach(1);
    EXPECT_EQ(vf.vertexSize(), 31);
}

TEST(VertexFormat, DataFormatsPackIntoNibbles) {
    VertexFormat vf;
    vf.setDataFormat(VertexFormat::DT_POSITIONT, VertexFormat::DF_SHORT4);
    vf.setDataFormat(VertexFormat::DT_TANGENT, VertexFormat::DF_HALF3);
    vf.setDataFormat(VertexFormat::DT_BONEWEIGHTS, VertexFormat::DF_BYTE4);
    // Walking all the types, not just the three set above, catches a write that spills into
    // another slot.
    for (int dt = 0; dt < VertexFormat::DT_SIZE; ++dt) {
        const auto type = static_cast<VertexFormat::DataType>(dt);
        const VertexFormat::DataFormat expected =
            type == VertexFormat::DT_POSITIONT     ? VertexFormat::DF_SHORT4
            : type == VertexFormat::DT_TANGENT     ? VertexFormat::DF_HALF3
            : type == VertexFormat::DT_BONEWEIGHTS ? VertexFormat::DF_BYTE4
                                                   : VertexFormat::DF_NONE;
        EXPECT_EQ(vf.getDataFormat(type), expected) << VertexFormat::toString(type);
        EXPECT_EQ(vf.hasData(type), expected != VertexFormat::DF_NONE);
    }
    // Overwriting one nibble leaves its neighbour alone.
    vf.setDataFormat(VertexFormat::DT_POSITION, VertexFormat::DF_FLOAT3);
    // Storing DF_NONE over an existing format must clear the old bits; merging the new value in
    // would leave DF_SHORT4 behind.
    vf.setDataFormat(VertexFormat::DT_POSITIONT, VertexFormat::DF_NONE);
    EXPECT_EQ(vf.getDataFormat(VertexFormat::DT_POSITION), VertexFormat::DF_FLOAT3);
    EXPECT_EQ(vf.getDataFormat(VertexFormat::DT_POSITIONT), VertexFormat::DF_NONE);
}

TEST(VertexFormat, TextureLayersFillTheFirstFreeSlot) {
    VertexFormat vf;
    vf.setDataFormat(VertexFormat::DT_TEX0, VertexFormat::DF_FLOAT2);
    vf.setDataFormat(VertexFormat::DT_TEX2, VertexFormat::DF_FLOAT2);
    // Counting stops at the first gap: DT_TEX2 is set but doesn't count until DT_TEX1 is filled,
    // and then the count jumps from 1 to 3.
    EXPECT_EQ(vf.textureCoordinates(), 1);
    vf.addTextureCoordinate(VertexFormat::DF_SHORT2);
    EXPECT_EQ(vf.getDataFormat(VertexFormat::DT_TEX1), VertexFormat::DF_SHORT2);
    EXPECT_EQ(vf.textureCoordinates(), 3);
    vf.addTextureCoordinate(VertexFormat::DF_BYTE2);
    EXPECT_EQ(vf.getDataFormat(VertexFormat::DT_TEX3), VertexFormat::DF_BYTE2);
    EXPECT_EQ(vf.textureCoordinates(), 4);
}

TEST(VertexFormat, EqualityIgnoresAlignment) {
    VertexFormat a;
    a.addPosition(VertexFormat::DF_FLOAT3);
    VertexFormat b = a;
    b.setAlignEach(16);
    // Equal formats may thus differ in vertex size: the same three floats take 12 bytes in one and
    // 16 in the other.
    EXPECT_TRUE(a == b);
    b.addDiffuse(VertexFormat::DF_BYTE4);
    EXPECT_FALSE(a == b);
}

TEST(VertexFormat, NamesAreTheAttributeNames) {
    EXPECT_STREQ(VertexFormat::toString(VertexFormat::DT_POSITION), "DT_POSITION");
    EXPECT_STREQ(VertexFormat::toString(VertexFormat::DT_DIFFUSE), "DT_DIFFUSE");
    EXPECT_STREQ(VertexFormat::toString(VertexFormat::DT_TEX3), "DT_TEX3");
    EXPECT_STREQ(VertexFormat::toString(VertexFormat::DT_TANGENT), "DT_TANGENT");
}

TEST(VertexFormat, StoresElements) {
    struct Case {
        const char* what;
        VertexFormat::DataFormat df;
        math::float4 v;
        Bytes bytes;
    };
    // 70000 is 0x11170, so a short keeps 0x1170, stored as 0x70, 0x11. In the first 5551 case x
    // fills bits 0 to 4 with 0x1F, y = 32 is masked to 0 and z = 1 lands at bit 10, giving 0x041F.
    // The top bit stays clear for w = 0.5 and is set for w = -2.
    const Case cases[] = {
        {"bytes keep their low 8 bits",
         VertexFormat::DF_BYTE4,
         {255.f, 128.f, -1.f, 0.9f},
         {0xFF, 0x80, 0xFF, 0x00}},
        {"shorts truncate toward zero",
         VertexFormat::DF_SHORT3,
         {-1.9f, 70000.f, 2.5f, 7.f},
         {0xFF, 0xFF, 0x70, 0x11, 0x02, 0x00}},
        {"packed 5551 masks and flags",
         VertexFormat::DF_PACKED5551,
         {31.f, 32.f, 1.f, 0.5f},
         {0x1F, 0x04}},
        {"packed 5551 w set", VertexFormat::DF_PACKED5551, {0.f, 1.f, 0.f, -2.f}, {0x20, 0x80}},
        {"halves", VertexFormat::DF_HALF2, {1.f, -2.f, 0.f, 0.f}, {0x00, 0x3C, 0x00, 0xC0}},
        {"floats as they are",
         VertexFormat::DF_FLOAT1,
         {0.5f, 1.f, 1.f, 1.f},
         {0x00, 0x00, 0x00, 0x3F}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stored(c.df, c.v), c.bytes) << c.what;
}

TEST(VertexFormat, ReadsElements) {
    // Reading is signed although storing accepts 255, so 255 comes back as -1 and 128 as -128.
    expectEq(read(VertexFormat::DF_BYTE4, {0xFF, 0x80, 0xFF, 0x00}), -1.f, -128.f, -1.f, 0.f,
             "signed bytes, not normalised");
    expectEq(read(VertexFormat::DF_FLOAT3, stored(VertexFormat::DF_FLOAT3, {1.f, 2.f, 3.f, 4.f})),
             1.f, 2.f, 3.f, 0.f, "three floats give w = 0");
    expectEq(read(VertexFormat::DF_SHORT1, {0x00, 0x80}), -32768.f, 0.f, 0.f, 0.f, "short");
    expectEq(read(VertexFormat::DF_PACKED5551, {0xFF, 0xFF}), 31.f, 31.f, 31.f, 1.f, "5551");
    // The three halves are 0x0001, the smallest subnormal at 2^-24, then 0x7C00 and 0xFC00, the
    // two infinities.
    expectEq(read(VertexFormat::DF_HALF3, {0x01, 0x00, 0x00, 0x7C, 0x00, 0xFC}), 0x1p-24f,
             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.f,
             "subnormal and infinite halves");
    expectEq(read(static_cast<VertexFormat::DataFormat>(0), {0, 0}), 9.f, 9.f, 9.f, 9.f,
             "DF_NONE leaves the output alone");
}

TEST(VertexFormat, HalfRoundingRules) {
    struct Case {
        const char* what;
        float value;
        uint16_t half;
    };
    // Halves near 1 are 2^-10 apart, so 1 + 2^-11 is an exact tie; it goes up to 0x3C01, where
    // rounding to even would give 0x3C00. 65520 is the tie between 65504 and 65536 and becomes
    // infinity. 2^-20 is 16 steps of 2^-24, hence 0x0010. A negative value too small to keep loses
    // its sign as well.
    const Case cases[] = {
        {"half an ulp rounds up", 1.f + 0x1p-11f, 0x3C01},
        {"below half an ulp truncates", 1.f + 0x1p-12f, 0x3C00},
        {"largest finite", 65504.f, 0x7BFF},
        {"overflow", 65520.f, 0x7C00},
        {"subnormal kept", 0x1p-20f, 0x0010},
        {"smallest subnormal from half of it", 0x1p-25f, 0x0001},
        {"too small is +0", -0x1p-26f, 0x0000},
    };
    for (const Case& c : cases) {
        const Bytes b = stored(VertexFormat::DF_HALF2, {c.value, 0.f, 0.f, 0.f});
        EXPECT_EQ(b[0] | (b[1] << 8), c.half) << c.what;
    }
    // Only NaN-ness is checked after the round trip, which leaves the exact bit pattern open.
    const Bytes nan =
        stored(VertexFormat::DF_HALF2, {std::numeric_limits<float>::quiet_NaN(), 0.f, 0.f, 0.f});
    EXPECT_TRUE(std::isnan(read(VertexFormat::DF_HALF2, nan).x));
}

TEST(VertexFormat, CopyDataConvertsOrCopies) {
    const float src[] = {1.9f, -1.9f, 3.f, 4.f};
    int16_t shorts[4] = {};
    // The strides are in bytes per element, 4 for two shorts and 8 for two floats, and the final 2
    // counts elements, not components.
    VertexFormat::copyData(shorts, 4, VertexFormat::DF_SHORT2, src, 8, VertexFormat::DF_FLOAT2, 2);
    EXPECT_EQ(shorts[0], 1);
    EXPECT_EQ(shorts[1], -1);
    EXPECT_EQ(shorts[2], 3);
    EXPECT_EQ(shorts[3], 4);

    // Equal formats with a wider destination pitch copy element by element.
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    // The 0xEE bytes mark the gaps between destination elements; one block copy of all the source
    // bytes would overwrite them.
    uint8_t out[8] = {0, 0, 0xEE, 0xEE, 0, 0, 0xEE, 0xEE};
    VertexFormat::copyData(out, 4, VertexFormat::DF_BYTE2, bytes, 2, VertexFormat::DF_BYTE2, 2);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{1, 2, 0xEE, 0xEE, 3, 4, 0xEE, 0xEE}));
}

// Each death statement runs in a child process, so the stop doesn't end the test program; the text
// must match what the child prints to stderr.
TEST(VertexFormatDeath, ProgrammingErrorsStop) {
    // Four layers fit, DT_TEX0 to DT_TEX3, so the fifth call is the one that stops.
    EXPECT_DEATH(
        {
            VertexFormat vf;
            for (int i = 0; i < 5; ++i)
                vf.addTextureCoordinate(VertexFormat::DF_FLOAT2);
        },
        "Too many texture coordinate layers");
    // Adding refuses a slot already in use, unlike setDataFormat, which may overwrite one.
    EXPECT_DEATH(
        {
            VertexFormat vf;
            vf.addPosition(VertexFormat::DF_FLOAT3);
            vf.addPosition(VertexFormat::DF_FLOAT3);
        },
        "DT_POSITION");
    EXPECT_DEATH(VertexFormat().setAlignEach(3), "alignment");
    // Four bits hold sixteen values but the size table names seventeen formats. DF_HALF4 is the
    // one that can be measured but not stored in a format.
    EXPECT_DEATH(VertexFormat().setDataFormat(VertexFormat::DT_POSITION, VertexFormat::DF_HALF4),
                 "value");
    // DT_SIZE is the end of the range of types, not a slot of its own.
    EXPECT_DEATH(VertexFormat().getDataFormat(VertexFormat::DT_SIZE), "DT_SIZE");
    uint8_t buf[16];
    // Storing DF_NONE stops, whereas reading it quietly leaves the output as it was.
    EXPECT_DEATH(VertexFormat::setData(VertexFormat::DF_NONE, buf, math::float4()),
                 "unknown vertex data format");
}

} // namespace
