// The public functions of the Sorvane module, one implementation file each.
// Every one has the METH_FASTCALL | METH_KEYWORDS shape and binds its own
// arguments like a plain Python `def`.
#pragma once

#include "capi/ref.hpp"

namespace sorvane {

#define SORVANE_FUNCTION(name) \
    PyObject* name(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)

SORVANE_FUNCTION(read_data_from_file);
SORVANE_FUNCTION(process_sorvane_data);
SORVANE_FUNCTION(strategy);
SORVANE_FUNCTION(simulator);
SORVANE_FUNCTION(percentage);
SORVANE_FUNCTION(optimal_base_unit);

#undef SORVANE_FUNCTION

// The documentation string of process_sorvane_data, for the host's help.
extern const char process_sorvane_data_doc[];

}  // namespace sorvane
