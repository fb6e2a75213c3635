// The state of one live run beyond the shared run context: the loop state,
// the curve handed to the live statistics window, and the result history.
#pragma once

#include "stakes.hpp"

#include <deque>

namespace sorvane {

struct Run {
    RunContext ctx;
    capi::Ref base_unit;
    capi::Ref goal;      // rounded; profit target = initial_balance + goal
    capi::Ref max_loss;  // rounded; loss floor = initial_balance - max_loss
    capi::Ref to_addr;
    capi::Ref datetime;  // the datetime class
    capi::Ref label;
    capi::Ref start_time;
    ProgressionState progression;
    long long spin = 1;  // one more than the results read inside the loop
    capi::Ref spins;     // the same two lists go to every update_graph call
    capi::Ref balances;
    std::deque<capi::Ref> recent;  // normalised results, the last 500
    capi::Ref live_stats;          // the argument, whose truth is asked at each use
    capi::Ref live_graph;          // the window, once a true liveStats has opened it
};

// The size the result history is kept at.
constexpr std::size_t recent_limit = 500;

// Appends the spin and the balance to the curve and, with live statistics,
// shows it with `stake` as the stake of the point.
void add_graph_point(Run& run, PyObject* stake);

// The truth of the liveStats argument, asked anew at every point of use.
bool shows_live_stats(const Run& run);

// The live statistics window; a liveStats that was false when the window
// would have been opened left none, which raises UnboundLocalError as the
// name of a window never assigned does.
PyObject* window(const Run& run);

// balance >= initial_balance + goal, and balance < initial_balance - max_loss.
bool reached_target(const Run& run, PyObject* balance);
bool below_floor(const Run& run, PyObject* balance);

}  // namespace sorvane
