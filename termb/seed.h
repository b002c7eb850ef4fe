// Deterministic numbers derived from a card, for its photo and fingerprint.
#ifndef TERMB_SEED_H
#define TERMB_SEED_H

#include <cstdint>
#include <string_view>

namespace termb {

// FNV-1a.
inline std::uint64_t HashText(std::string_view text, std::uint64_t h = 14695981039346656037ull) {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// splitmix64: a small generator whose stream depends only on its seed.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t m_state;
};

}  // namespace termb

#endif
