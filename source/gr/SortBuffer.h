#pragma once

#include <cstdint>
#include <vector>

namespace gr {

/// Scratch memory of the triangle sorts, owned by the context: a float buffer of
/// distances followed by a 16-bit index buffer, in one block that only grows.
class SortBuffer {
public:
    SortBuffer() = default;

    /// Room for floats floats then ints 16-bit values; capacity is never freed.
    void reset(int ints, int floats);

    float* floatBuffer() { return m_floats; }
    uint16_t* indexBuffer() { return m_ints; }

private:
    std::vector<uint8_t> m_buf;
    float* m_floats = nullptr;
    uint16_t* m_ints = nullptr;
};

} // namespace gr
