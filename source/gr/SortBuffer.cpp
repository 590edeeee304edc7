#include "gr/SortBuffer.h"

#include "lang/Assert.h"

#include <cstddef>

namespace gr {

void SortBuffer::reset(int ints, int floats) {
    LANG_ASSERT(ints >= 0 && floats >= 0);
    const size_t floatBytes = 4 * static_cast<size_t>(floats);
    m_buf.resize(2 * static_cast<size_t>(ints) + floatBytes);
    // Vector storage comes from operator new, aligned for floats.
    m_floats = reinterpret_cast<float*>(m_buf.data());
    m_ints = reinterpret_cast<uint16_t*>(m_buf.data() + floatBytes);
}

} // namespace gr
