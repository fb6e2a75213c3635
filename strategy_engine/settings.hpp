// The settings file and the progression: reading the host's saved form,
// turning its progression field into factors, and the stake factor of a step.
#pragma once

#include "capi/function.hpp"
#include "capi/ref.hpp"

#include <array>

namespace sorvane {

// The parsed JSON of the settings file, or None when the file is empty.
extern const capi::Signature<1> read_data_from_file_signature;
capi::Ref read_data_from_file(PyObject* module, const std::array<PyObject*, 1>& file_path);

// The progression of the saved form: a new list of positive floats.
extern const capi::Signature<1> process_sorvane_data_signature;  // with its docstring
capi::Ref process_sorvane_data(PyObject* module, const std::array<PyObject*, 1>& data);

// The stake factor of progression step `step_idx`: the product, from 1.0 and
// left to right, of the first `step_idx` elements of `prog_list`, the last
// element repeating beyond its end. Steps of 0 or below give 1.0; a step that
// is not an integer raises the TypeError that `range` raises.
capi::Ref factor_of_step(PyObject* prog_list, PyObject* step_idx);

}  // namespace sorvane
