// The settings file and the progression: reading the host's saved form,
// turning its progression field into factors, and the stake factor of a step.
#pragma once

#include "capi/function.hpp"
#include "capi/ref.hpp"

namespace sorvane {

struct ReadDataArgs {
    PyObject* file_path;

    // The parameters, in the order of the signature.
    static consteval auto parameters() {
        return capi::parameters<ReadDataArgs>({{"file_path", &ReadDataArgs::file_path}});
    }
};

struct ProcessDataArgs {
    PyObject* data;

    // The parameters, in the order of the signature.
    static consteval auto parameters() {
        return capi::parameters<ProcessDataArgs>({{"data", &ProcessDataArgs::data}});
    }
};

// The parsed JSON of the settings file, or None when the file is empty.
extern const capi::Signature read_data_from_file_signature;
capi::Ref read_data_from_file(PyObject* module, const ReadDataArgs& args);

// The progression of the saved form: a new list of positive floats.
extern const capi::Signature process_sorvane_data_signature;  // with its docstring
capi::Ref process_sorvane_data(PyObject* module, const ProcessDataArgs& args);

// The stake factor of progression step `step_idx`: the product, from 1.0 and
// left to right, of the first `step_idx` elements of `prog_list`, the last
// element repeating beyond its end. Steps of 0 or below give 1.0; a step that
// is not an integer raises the TypeError that `range` raises.
capi::Ref factor_of_step(PyObject* prog_list, PyObject* step_idx);

}  // namespace sorvane
