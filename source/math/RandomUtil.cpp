/*
 * Produces pseudo-random doubles from one generator that the whole process shares. The generator
 * is created on the first call and fills its table on the first draw; each draw then replaces one
 * table word and updates the carry. The state changes without a lock, and the starting constants
 * are fixed, so the order of calls alone decides which number a caller gets.
 */
#include "math/RandomUtil.h"

#include <cstdint>

namespace math {

namespace {

// Complementary multiply-with-carry with lag 4096, its table filled on first use
// from xorshift128 started at its usual seeds.
class Cmwc4096 {
public:
    double next() {
        if (!m_seeded)
            seed();
        // The mask wraps the index because SIZE is a power of two; starting from 4095, the first
        // draw uses word 0.
        m_i = (m_i + 1) & (SIZE - 1);
        const uint64_t t = MULTIPLIER * m_q[m_i] + m_c;
        m_c = static_cast<uint32_t>(t >> 32);
        uint32_t x = static_cast<uint32_t>(t) + m_c;
        // A sum smaller than one of its addends has wrapped past 32 bits.
        if (x < m_c) {
            ++x;
            ++m_c;
        }
        m_q[m_i] = 0xFFFFFFFEu - x;
        return m_q[m_i] * 0x1p-32;
    }

private:
    static constexpr uint32_t SIZE = 4096;
    static constexpr uint64_t MULTIPLIER = 18782;

    uint32_t m_q[SIZE] = {};
    uint32_t m_i = SIZE - 1;
    uint32_t m_c = 362436;
    bool m_seeded = false;

    void seed() {
        uint32_t x = 123456789;
        uint32_t y = 362436069;
        uint32_t z = 521288629;
        uint32_t w = 88675123;
        for (uint32_t& q : m_q) {
            const uint32_t t = x ^ (x << 11);
            x = y;
            y = z;
            z = w;
            w = w ^ (w >> 19) ^ t ^ (t >> 8);
            q = w;
        }
        m_c = 362436;
        m_i = SIZE - 1;
        m_seeded = true;
    }
};

Cmwc4096& generator() {
    static Cmwc4096 s_generator;
    return s_generator;
}

} // namespace

double RandomUtil::random() {
    return generator().next();
}

} // namespace math
