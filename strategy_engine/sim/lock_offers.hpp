// When the simulator last offered the interpreter lock to other threads.
//
// The interpreter hands its lock to a waiting thread only once that thread
// has waited a whole switch interval without seeing the lock change hands, so
// a lock released and taken back more often than that would keep it waiting
// for ever. The lock is therefore offered only when twice the switch interval
// has passed since the last offer (or when the clock went back, as a replaced
// `time.monotonic` may). Every run holds the lock, so one record in the
// module state is enough, and it needs no guard of its own.
#pragma once

#include <limits>

namespace sorvane {

struct LockOffers {
    double last = -std::numeric_limits<double>::infinity();  // time.monotonic()
    double gap = 0.0;                                        // seconds
};

}  // namespace sorvane
