// The standard generator behind a `random` namespace, and its Mersenne Twister
// state moved between the generator object and a native MtState.
#pragma once

#include "capi/ref.hpp"
#include "mt19937.hpp"

namespace sorvane {

// The generator object G when a call `rnd.randint(0, 36)` is known to do
// exactly `G.getrandbits(6)` repeated while the answer is 37 or more, and
// nothing else: `rnd` is a plain module whose `randint` is the standard
// bound method of an instance of the standard `random.Random`, and nothing
// that method reaches (randrange, _randbelow, getrandbits, the `_index` it
// uses) has been replaced on the class or the instance. An empty Ref in every
// other case, with no exception set; never runs Python code.
capi::Ref standard_generator(PyObject* rnd);

// Reads G's state (the C generator's own getstate) into `mt`.
void load_state(PyObject* generator, MtState& mt);

// Writes `mt` back into G (the C generator's own setstate).
void store_state(PyObject* generator, const MtState& mt);

}  // namespace sorvane
