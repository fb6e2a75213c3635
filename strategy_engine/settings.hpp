// The settings file and the progression: reading the host's saved form,
// turning its progression field into factors, and the stake factor of a step.
#pragma once

#include "capi/ref.hpp"

namespace sorvane {

// The parsed JSON of the settings file, or None when the file is empty.
capi::Ref read_settings(PyObject* module, PyObject* file_path);

// The progression of the saved form: a new list of positive floats.
capi::Ref progression_from_settings(PyObject* data);

// The stake factor of progression step `step_idx`: the product, from 1.0 and
// left to right, of the first `step_idx` elements of `prog_list`, the last
// element repeating beyond its end. Steps of 0 or below give 1.0; a step that
// is not an integer raises the TypeError that `range` raises.
capi::Ref cumulative_factor(PyObject* prog_list, PyObject* step_idx);

}  // namespace sorvane
