/*
 * Expands a 64-bit seed into four state words and draws numbers from them; every draw advances the
 * state, so equal seeds and equal call orders repeat a sequence.
 */
#include "platform/Random.h"

namespace cw {

namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
} // namespace

void Random::setSeed(uint64_t seed) {
    uint64_t x = seed;
    const uint64_t a = splitmix(x), b = splitmix(x);
    m_s[0] = uint32_t(a); m_s[1] = uint32_t(a >> 32); m_s[2] = uint32_t(b); m_s[3] = uint32_t(b >> 32);
    // An all-zero state would yield zeros forever.
    if ((m_s[0] | m_s[1] | m_s[2] | m_s[3]) == 0) m_s[0] = 1;
}

uint32_t Random::next() {
    const uint32_t result = rotl(m_s[1] * 5, 7) * 9;
    const uint32_t t = m_s[1] << 9;
    m_s[2] ^= m_s[0]; m_s[3] ^= m_s[1]; m_s[1] ^= m_s[2]; m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = rotl(m_s[3], 11);
    return result;
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    // 64 bits hold even the full int span. The product's high half scales the draw: 0x80000000
    // with span 10 gives 5.
    const uint64_t span = uint64_t(int64_t(max) - int64_t(min));
    return int(int64_t(min) + int64_t((uint64_t(next()) * span) >> 32));
}

// The top 24 bits fit a float exactly, so 0 and 1 are both reachable.
float Random::value() { return float(next() >> 8) / float(0xffffff); }

float Random::range(float min, float max) { return min + (max - min) * value(); }

} // namespace cw
