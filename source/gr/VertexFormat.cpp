/*
 * Stores a vertex layout as one 4-bit element format per data type and converts elements between
 * formats. A layout starts empty and is filled through the add methods or setDataFormat directly;
 * vertexSize then sums the aligned element sizes. Sizes, dimensions and component kinds come from
 * one table indexed by format. Conversion goes through a float4: getData expands an element into
 * it and setData packs it, and copyData runs the two over a stream unless the formats match.
 */
#include "gr/VertexFormat.h"

#include "gr/HalfFloat.h"
#include "lang/Assert.h"
#include "lang/Numeric.h"

#include <cstring>

namespace gr {

namespace {

const char* const kDataTypeNames[VertexFormat::DT_SIZE] = {
    "DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES", "DT_NORMAL", "DT_DIFFUSE",
    "DT_SPECULAR", "DT_TEX0",      "DT_TEX1",        "DT_TEX2",        "DT_TEX3",   "DT_TANGENT"};

enum class Kind { NONE, FLOAT, SHORT, BYTE, PACKED5551, HALF };

struct FormatInfo {
    int bytes;
    int dim;
    Kind kind;
};

// Indexed by DataFormat, so a new format needs its row at the position of its enum value:
// DF_HALF2, value 14, finds 4 bytes and 2 HALF components.
const FormatInfo kFormats[] = {
    {0, 0, Kind::NONE},  {4, 1, Kind::FLOAT},      {2, 1, Kind::SHORT},  {1, 1, Kind::BYTE},
    {8, 2, Kind::FLOAT}, {4, 2, Kind::SHORT},      {2, 2, Kind::BYTE},   {12, 3, Kind::FLOAT},
    {6, 3, Kind::SHORT}, {3, 3, Kind::BYTE},       {16, 4, Kind::FLOAT}, {8, 4, Kind::SHORT},
    {4, 4, Kind::BYTE},  {2, 4, Kind::PACKED5551}, {4, 2, Kind::HALF},   {6, 3, Kind::HALF},
    {8, 4, Kind::HALF},
};

constexpr int kFormatCount = static_cast<int>(sizeof(kFormats) / sizeof(kFormats[0]));

// Null for DF_NONE as well as for values outside the table, which lets the size and dimension
// queries answer 0 for both.
const FormatInfo* info(VertexFormat::DataFormat df) {
    const int i = static_cast<int>(df);
    return i > 0 && i < kFormatCount ? &kFormats[i] : nullptr;
}

float component(const math::float4& v, int i) {
    switch (i) {
    case 0:
        return v.x;
    case 1:
        return v.y;
    case 2:
        return v.z;
    default:
        return v.w;
    }
}

int32_t truncated(float f) {
    return lang::toInt32(static_cast<double>(f));
}

} // namespace

VertexFormat::VertexFormat() : m_data{}, m_alignEach(1) {}

void VertexFormat::addPosition(DataFormat df) {
    LANG_ASSERT(getDataFormat(DT_POSITION) == DF_NONE);
    LANG_ASSERT(getDataFormat(DT_POSITIONT) == DF_NONE);
    setDataFormat(DT_POSITION, df);
}

void VertexFormat::addDiffuse(DataFormat df) {
    LANG_ASSERT(getDataFormat(DT_DIFFUSE) == DF_NONE);
    setDataFormat(DT_DIFFUSE, df);
}

// Layers fill in order from DT_TEX0. With all four taken the assertion stops the write, since
// DT_TEX0 + 4 is already DT_TANGENT.
void VertexFormat::addTextureCoordinate(DataFormat df) {
    int layer = 0;
    while (layer < MAX_TEXCOORDS && hasData(static_cast<DataType>(DT_TEX0 + layer)))
        ++layer;
    LANG_ASSERT(layer < MAX_TEXCOORDS && "Too many texture coordinate layers in vertex format");
    setDataFormat(static_cast<DataType>(DT_TEX0 + layer), df);
}

// Two types share a byte, the even one in the low nibble and the odd one in the high nibble; the
// mask keeps the neighbour's format. DT_DIFFUSE, value 5, is the high nibble of byte 2.
void VertexFormat::setDataFormat(DataType dt, DataFormat df) {
    const int value = static_cast<int>(df);
    LANG_ASSERT(static_cast<unsigned>(dt) < sizeof(m_data) * 2);
    LANG_ASSERT(value >= 0 && value <= 0xF);
    uint8_t& byte = m_data[dt / 2];
    if (dt % 2 == 0)
        byte = static_cast<uint8_t>((byte & 0xF0) | value);
    else
        byte = static_cast<uint8_t>((byte & 0x0F) | (value << 4));
}

VertexFormat::DataFormat VertexFormat::getDataFormat(DataType dt) const {
    LANG_ASSERT(static_cast<unsigned>(dt) < static_cast<unsigned>(DT_SIZE));
    const uint8_t byte = m_data[dt / 2];
    return static_cast<DataFormat>(dt % 2 == 0 ? byte & 0xF : byte >> 4);
}

int VertexFormat::textureCoordinates() const {
    if (!hasData(DT_TEX0))
        return 0;
    const bool t1 = hasData(DT_TEX1);
    const bool t2 = t1 && hasData(DT_TEX2);
    const bool t3 = t2 && hasData(DT_TEX3);
    return 1 + t1 + t2 + t3;
}

void VertexFormat::setAlignEach(int alignment) {
    LANG_ASSERT(alignment == 1 || alignment == 2 || alignment == 4 || alignment == 8 ||
                alignment == 16);
    m_alignEach = alignment;
}

// With an alignment of 4, a DF_FLOAT3 position and a DF_HALF3 normal take 12 + 8 = 20 bytes; unset
// types add 0.
int VertexFormat::vertexSize() const {
    int size = 0;
    for (int dt = 0; dt < DT_SIZE; ++dt)
        size += getDataSizeAligned(getDataFormat(static_cast<DataType>(dt)), m_alignEach);
    return size;
}

bool VertexFormat::operator==(const VertexFormat& other) const {
    // The twelve types fill every nibble of the array, so no spare bits can make equal formats
    // differ.
    return std::memcmp(m_data, other.m_data, sizeof(m_data)) == 0;
}

const char* VertexFormat::toString(DataType dt) {
    LANG_ASSERT(dt >= 0 && dt < DT_SIZE);
    return kDataTypeNames[dt];
}

int VertexFormat::getDataSize(DataFormat df) {
    const FormatInfo* f = info(df);
    return f ? f->bytes : 0;
}

int VertexFormat::getDataDim(DataFormat df) {
    const FormatInfo* f = info(df);
    return f ? f->dim : 0;
}

int VertexFormat::getDataSizeAligned(DataFormat df, int align) {
    LANG_ASSERT(align == 1 || align == 2 || align == 4 || align == 8 || align == 16);
    // The mask rounds up correctly only for powers of two: 6 bytes at alignment 4 give 9 & -4 = 8,
    // and 0 stays 0.
    return (getDataSize(df) + align - 1) & -align;
}

void VertexFormat::getData(DataFormat df, const void* src, math::float4* out) {
    const FormatInfo* f = info(df);
    if (!f)
        return;
    const auto* p = static_cast<const uint8_t*>(src);
    float c[4] = {0.f, 0.f, 0.f, 0.f};
    for (int i = 0; i < f->dim; ++i) {
        switch (f->kind) {
        case Kind::FLOAT:
            std::memcpy(&c[i], p + 4 * i, 4);
            break;
        case Kind::SHORT: {
            int16_t s;
            std::memcpy(&s, p + 2 * i, 2);
            c[i] = s;
            break;
        }
        case Kind::BYTE:
            // Bytes are read as signed, so 0xFF becomes -1.
            c[i] = static_cast<int8_t>(p[i]);
            break;
        case Kind::HALF: {
            const uint16_t h = static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
            c[i] = halfToFloat(h);
            break;
        }
        case Kind::PACKED5551: {
            const unsigned word = p[0] | (p[1] << 8);
            c[i] = static_cast<float>(i < 3 ? (word >> (5 * i)) & 31u : word >> 15);
            break;
        }
        case Kind::NONE:
            break;
        }
    }
    *out = math::float4(c[0], c[1], c[2], c[3]);
}

void VertexFormat::setData(DataFormat df, void* dst, const math::float4& v) {
    const FormatInfo* f = info(df);
    LANG_ASSERT(f && "unknown vertex data format");
    auto* p = static_cast<uint8_t*>(dst);
    // All components share one word, so this format cannot go through the per-component loop
    // below. (1, 2, 3, 1) gives 1 | 2 << 5 | 3 << 10 | 0x8000 = 0x8C41, stored as 0x41, 0x8C.
    if (f->kind == Kind::PACKED5551) {
        unsigned word = 0;
        for (int i = 0; i < 3; ++i)
            word |= (static_cast<unsigned>(truncated(component(v, i))) & 31u) << (5 * i);
        if (truncated(v.w) != 0)
            word |= 0x8000;
        p[0] = static_cast<uint8_t>(word);
        p[1] = static_cast<uint8_t>(word >> 8);
        return;
    }
    for (int i = 0; i < f->dim; ++i) {
        const float c = component(v, i);
        switch (f->kind) {
        case Kind::FLOAT:
            std::memcpy(p + 4 * i, &c, 4);
            break;
        case Kind::SHORT: {
            // Values beyond the range of a short wrap instead of clamping: 40000 is stored as
            // -25536.
            const auto s = static_cast<int16_t>(truncated(c));
            std::memcpy(p + 2 * i, &s, 2);
            break;
        }
        case Kind::BYTE:
            p[i] = static_cast<uint8_t>(truncated(c));
            break;
        case Kind::HALF: {
            const uint16_t h = floatToHalf(c);
            p[2 * i] = static_cast<uint8_t>(h);
            p[2 * i + 1] = static_cast<uint8_t>(h >> 8);
            break;
        }
        case Kind::PACKED5551:
        case Kind::NONE:
            break;
        }
    }
}

void VertexFormat::copyData(void* dst, int dstPitch, DataFormat dstFormat, const void* src,
                            int srcPitch, DataFormat srcFormat, int count) {
    auto* d = static_cast<uint8_t*>(dst);
    const auto* s = static_cast<const uint8_t*>(src);
    // Equal formats are copied as raw bytes, without the trip through floats. When both pitches
    // equal the element size there are no gaps, so one memcpy covers the whole run.
    if (dstFormat == srcFormat) {
        const int size = getDataSize(srcFormat);
        if (dstPitch == size && srcPitch == size) {
            std::memcpy(d, s, static_cast<size_t>(size) * count);
            return;
        }
        for (int i = 0; i < count; ++i, d += dstPitch, s += srcPitch)
            std::memcpy(d, s, static_cast<size_t>(size));
        return;
    }
    for (int i = 0; i < count; ++i, d += dstPitch, s += srcPitch) {
        // Cleared for each element because getData leaves it untouched for DF_NONE; such a source
        // writes zeros.
        math::float4 v(0.f, 0.f, 0.f, 0.f);
        getData(srcFormat, s, &v);
        setData(dstFormat, d, v);
    }
}

} // namespace gr
