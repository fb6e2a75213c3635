// The floor of the simulator benchmark: only the draws that the simulations
// make, randint(0, 36) on the standard generator's Mersenne Twister, and
// nothing else. Built by simulator.py and loaded with ctypes.
//
// Two loops: the textbook one (one tempered output at a time, rejected while
// its top six bits are 37 or more), and the same generator sifted a block at
// a time as the extension module does it. Both leave the same state.
#include "strategy_engine/sim/mt19937.hpp"

#include <cstdint>
#include <cstring>

extern "C" {

// Makes `draws` draws from the state (624 words, index), updating it in
// place; returns the sum of the results so that nothing is optimised away.
std::uint64_t floor_textbook(std::uint32_t* words, int* index, std::uint64_t draws) {
    sorvane::MtState s;
    std::memcpy(s.words.data(), words, sizeof(std::uint32_t) * 624);
    int i = *index;
    std::uint64_t sum = 0;
    for (std::uint64_t n = 0; n < draws; ++n) {
        unsigned r;
        do {
            if (i >= 624) {
                s.twist();
                i = 0;
            }
            r = sorvane::MtState::temper(s.words[static_cast<std::size_t>(i++)]) >> 26;
        } while (r >= 37);
        sum += r;
    }
    std::memcpy(words, s.words.data(), sizeof(std::uint32_t) * 624);
    *index = i;
    return sum;
}

std::uint64_t floor_sifted(std::uint32_t* words, int* index, std::uint64_t draws) {
    sorvane::MtState s;
    std::memcpy(s.words.data(), words, sizeof(std::uint32_t) * 624);
    s.index = *index;
    sorvane::PocketStream stream;
    stream.load(s);
    std::uint64_t sum = 0;
    for (std::uint64_t n = 0; n < draws; ++n) sum += stream.next();
    const sorvane::MtState after = stream.state();
    std::memcpy(words, after.words.data(), sizeof(std::uint32_t) * 624);
    *index = after.index;
    return sum;
}
}
