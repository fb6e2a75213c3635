// The values one live run shares with its nested operations. Every field is
// read at the moment of use, so an operation sees the balance as it is when
// it runs, never a copy taken when the run started.
#pragma once

#include "capi/call.hpp"
#include "capi/names.hpp"
#include "capi/ref.hpp"
#include "capi/values.hpp"

namespace sorvane {

struct RunContext {
    PyObject* module = nullptr;  // the Sorvane module; alive for the whole call
    capi::Ref MAX_INDEX;         // bet kind -> position in the max_bets answer
    capi::Ref balance;
    capi::Ref casino;
    capi::Ref table;
    capi::Ref currency;
    capi::Ref initial_balance;
    capi::Ref prog_list;  // list of positive floats, fixed once the run is set up
    capi::Ref time;       // the standard time module
    capi::Ref version;
};

// `Corvello.<name>(*args)`, with Corvello looked up on the module now.
template <class... Args>
capi::Ref host(const RunContext& ctx, const char* name, const Args&... args) {
    capi::Ref corvello = capi::global(ctx.module, "Corvello");
    return capi::call_method(corvello.get(), name, args...);
}

// `time.sleep(seconds)` through the run's time module.
inline void sleep(const RunContext& ctx, PyObject* seconds) {
    capi::call_method(ctx.time.get(), "sleep", seconds);
}

inline void sleep(const RunContext& ctx, double seconds) {
    sleep(ctx, capi::floating(seconds).get());
}

}  // namespace sorvane
