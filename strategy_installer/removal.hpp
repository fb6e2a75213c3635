// Block removal: a block starts at a line holding one of the start markers and
// runs until the nesting it opened is closed again. Nothing here is caught.
#pragma once

#include "capi/function.hpp"

namespace plenvik {

struct RemovalArgs {
    PyObject* file_path;
    PyObject* start_markers;
};

extern const char delete_blocks_from_html_file_doc[];
extern const char delete_blocks_from_js_file_doc[];

inline const capi::Signature<2> delete_blocks_from_html_file_signature{
    .qualname = "Plenvik.delete_blocks_from_html_file",
    .params = {"file_path", "start_markers"},
    .doc = delete_blocks_from_html_file_doc};

inline const capi::Signature<2> delete_blocks_from_js_file_signature{
    .qualname = "Plenvik.delete_blocks_from_js_file",
    .params = {"file_path", "start_markers"},
    .doc = delete_blocks_from_js_file_doc};

// Removes the <div ...> blocks and the {...} blocks that start at a marker.
capi::Ref delete_blocks_from_html_file(PyObject* module, const RemovalArgs& args);
capi::Ref delete_blocks_from_js_file(PyObject* module, const RemovalArgs& args);

}  // namespace plenvik
