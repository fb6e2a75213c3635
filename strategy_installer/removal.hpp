// Block removal: a block starts at a line holding one of the start markers and
// runs until the nesting it opened is closed again. Nothing here is caught.
#pragma once

#include "capi/function.hpp"

namespace plenvik {

struct RemovalArgs {
    PyObject* file_path;
    PyObject* start_markers;

    // The parameters, in the order of the signature.
    static consteval auto parameters() {
        return capi::parameters<RemovalArgs>({
            {"file_path", &RemovalArgs::file_path},
            {"start_markers", &RemovalArgs::start_markers},
        });
    }
};

// Removes the blocks that start at a line holding a marker: up to the
// closing </div> of an HTML file, up to the closing brace of a script. Each
// signature carries the function's documentation string.
extern const capi::Signature delete_blocks_from_html_file_signature;
capi::Ref delete_blocks_from_html_file(PyObject* module, const RemovalArgs& args);

extern const capi::Signature delete_blocks_from_js_file_signature;
capi::Ref delete_blocks_from_js_file(PyObject* module, const RemovalArgs& args);

}  // namespace plenvik
