// The module state of Sorvane: the interned names of every module (see
// capi/module_frame.hpp) and the simulator's record of lock offers.
#pragma once

#include "capi/module_frame.hpp"
#include "sim/lock_offers.hpp"

namespace sorvane {

struct EngineState : capi::ModuleState {
    LockOffers lock_offers;
};

}  // namespace sorvane
