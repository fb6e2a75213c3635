// Line-anchored insertion: a text goes in after the first line that contains
// the anchor, or after the one or three lines that follow that line. The
// functions report every ordinary failure on standard output and return None.
#pragma once

#include "capi/function.hpp"

namespace plenvik {

struct InsertionArgs {
    PyObject* file_path;
    PyObject* code_to_add;
    PyObject* target_line;

    // The parameters, in the order of the signature.
    static consteval auto parameters() {
        return capi::parameters<InsertionArgs>({
            {"file_path", &InsertionArgs::file_path},
            {"code_to_add", &InsertionArgs::code_to_add},
            {"target_line", &InsertionArgs::target_line},
        });
    }
};

// The signature and the function of each placement: after the anchor line
// itself, after the line that follows it, after the three that follow it.
extern const capi::Signature add_code_after_line_signature;
capi::Ref add_code_after_line(PyObject* module, const InsertionArgs& args);

extern const capi::Signature add_code_after_two_lines_signature;
capi::Ref add_code_after_two_lines(PyObject* module, const InsertionArgs& args);

extern const capi::Signature add_code_after_three_lines_signature;
capi::Ref add_code_after_three_lines(PyObject* module, const InsertionArgs& args);

}  // namespace plenvik
