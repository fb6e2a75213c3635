// The 32-bit Mersenne Twister of the standard `random` module, run natively
// on a state loaded from a generator object (generator_state.hpp), and the draws that
// `randint(0, 36)` makes from it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace sorvane {

// The generator's state as `getstate` shows it: 624 words and the position
// of the next word to use (624: the words are twisted before the next use).
struct MtState {
    static constexpr int word_count = 624;
    std::array<std::uint32_t, word_count> words{};
    int index = word_count;

    // The interpreter's twist of all 624 words (N 624, M 397).
    void twist() noexcept {
        constexpr int twist_offset = 397;
        std::size_t k = 0;
        for (; k < word_count - twist_offset; ++k)
            words[k] = mix(words[k], words[k + 1], words[k + twist_offset]);
        for (; k < word_count - 1; ++k)
            words[k] = mix(words[k], words[k + 1], words[k + twist_offset - word_count]);
        words[word_count - 1] = mix(words[word_count - 1], words[0], words[twist_offset - 1]);
    }

    static std::uint32_t temper(std::uint32_t y) noexcept {
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680U;
        y ^= (y << 15) & 0xefc60000U;
        return y ^ (y >> 18);
    }

private:
    static std::uint32_t mix(std::uint32_t upper, std::uint32_t lower, std::uint32_t far) noexcept {
        const std::uint32_t y = (upper & 0x80000000U) | (lower & 0x7fffffffU);
        return far ^ (y >> 1) ^ ((y & 1U) ? 0x9908b0dfU : 0U);
    }
};

// The results of randint(0, 36) on a loaded state: getrandbits(6), the top
// six bits of one 32-bit output, repeated while it is 37 or more.
//
// The outputs of one block of words are tempered and sifted at once, each
// accepted draw remembering the position just after its word, so that the
// state after any number of draws is known exactly (state()).
class PocketStream {
public:
    void load(const MtState& state) noexcept {
        mt_ = state;
        base_ = state.index;
        scanned_ = false;
        count_ = cursor_ = 0;
    }

    unsigned next() noexcept {
        if (cursor_ == count_) refill();
        return pockets_[static_cast<std::size_t>(cursor_++)];
    }

    // The draws available without more generator work (at least one), for a
    // caller that takes them in a tight loop; take(n) marks n of them used.
    std::span<const std::uint8_t> ready() noexcept {
        if (cursor_ == count_) refill();
        return {pockets_.data() + cursor_, static_cast<std::size_t>(count_ - cursor_)};
    }
    void take(std::size_t n) noexcept { cursor_ += static_cast<int>(n); }

    // The generator's state after the draws taken so far.
    MtState state() const noexcept {
        MtState s = mt_;
        s.index = cursor_ > 0 ? ends_[static_cast<std::size_t>(cursor_ - 1)] : base_;
        return s;
    }

private:
    void refill() noexcept {
        int from = scanned_ ? MtState::word_count : base_;
        do {
            if (from >= MtState::word_count) {
                mt_.twist();
                from = 0;
            }
            sift(from);
            from = MtState::word_count;
        } while (count_ == 0);
    }

    void sift(int from) noexcept {
        std::array<std::uint8_t, MtState::word_count> tops;
        for (int k = from; k < MtState::word_count; ++k)
            tops[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(
                MtState::temper(mt_.words[static_cast<std::size_t>(k)]) >> 26);
        int n = 0;
        for (int k = from; k < MtState::word_count; ++k) {
            const std::uint8_t top = tops[static_cast<std::size_t>(k)];
            pockets_[static_cast<std::size_t>(n)] = top;
            ends_[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(k + 1);
            n += top < 37 ? 1 : 0;
        }
        base_ = from;
        scanned_ = true;
        count_ = n;
        cursor_ = 0;
    }

    MtState mt_;
    int base_ = MtState::word_count;  // where the sifted block starts
    bool scanned_ = false;            // the words from base_ on have been sifted
    int count_ = 0, cursor_ = 0;
    std::array<std::uint8_t, MtState::word_count> pockets_{};
    std::array<std::int16_t, MtState::word_count> ends_{};
};

}  // namespace sorvane
