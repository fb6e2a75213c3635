// One simulated run computed natively, for arguments that are exact ints
// (within 64 bits) or exact floats, with the results Python arithmetic gives.
//
// Every value that a pass of the run compares with or adds depends only on
// the arguments and on the position in the Fibonacci progression, so they are
// worked out once per set of arguments (exactly as Python would compute them)
// and a pass reduces to two comparisons, a draw and two additions.
#pragma once

#include "mt19937.hpp"
#include "num.hpp"
#include "sim_args.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sorvane {

// Where a simulated run stands at the top of a pass.
struct RunState {
    Num balance;
    std::size_t index = 0;  // bet_sequence_index
    bool played = false;    // a spin has been played
};

enum class Outcome {
    yes,
    no,
    checkpoint,  // the draw budget is used up; resume from the state
    handoff,     // a value left the native range; go on with Python objects
};

class NativePlan {
public:
    // A plan when the arguments qualify, else nothing. Never raises.
    static std::optional<NativePlan> make(const SimArgs& args);

    RunState start() const noexcept { return RunState{balance0_, 0, false}; }

    // The answer when the run stops at this pass before drawing.
    std::optional<bool> stops_before_draw(const RunState& state) const noexcept;

    // Plays passes until the run ends, `budget` draws have been made, or a
    // value would leave the native range.
    Outcome run(RunState& state, PocketStream& draws, std::int64_t& budget) const noexcept;

private:
    template <class B>
    struct Table {
        // A pass at multiplier k needs balance >= floor[k]; one more floor,
        // past the last multiplier, that no balance meets.
        std::vector<B> floor;
        std::vector<B> stake;  // the spin's whole stake at multiplier k
        // What a spin at multiplier k adds after the stake: [2k] on a loss
        // (0, or -0.0, which leaves every double as it is), [2k + 1] the
        // payout, round(36 * multiplier * base_unit, 2).
        std::vector<B> addend;
        B target{};    // ... and balance < target
        B yes_from{};  // the run is a "yes" with balance >= yes_from
    };

    template <class B>
    static std::optional<Outcome> block(const Table<B>& table, B& balance_io, std::size_t& k_io,
                                        std::int64_t left, const std::uint8_t*& next_io,
                                        const std::uint8_t* end) noexcept;

    template <class B>
    static Outcome loop(const Table<B>& table, B& balance, RunState& state, PocketStream& draws,
                        std::int64_t& budget) noexcept;

    bool int_mode_ = false;
    Num balance0_;
    Table<std::int64_t> ints_;
    Table<double> doubles_;
};

}  // namespace sorvane
