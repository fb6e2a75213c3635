#include "installer_run.hpp"

#include "capi/call.hpp"
#include "capi/error_scope.hpp"
#include "capi/lookup.hpp"
#include "capi/names.hpp"
#include "capi/values.hpp"
#include "snippets.hpp"
#include "text_file.hpp"

#include <array>
#include <string>

namespace plenvik {

namespace {

std::string snippet_name(std::size_t n) { return "code" + std::to_string(n); }

// The host's page and script: the module attribute for the path of each, and
// its file name in the host's folder.
struct HostFile {
    const char* attribute;
    const char* name;
};

constexpr std::array<HostFile, 2> host_files{{
    {"file_path_html", "index.html"},
    {"file_path_js", "scripts.js"},
}};

// One insertion of the run: the function, the module attribute that holds the
// file's path, and the number of the snippet (and of its anchor).
struct Insertion {
    const char* function;
    const char* file;
    std::size_t snippet;
};

constexpr std::array<Insertion, snippet_count> insertions{{
    {"add_code_after_line", "file_path_html", 1},
    {"add_code_after_two_lines", "file_path_html", 2},
    {"add_code_after_line", "file_path_js", 3},
    {"add_code_after_three_lines", "file_path_js", 4},
}};

// The folder of the module file: dirname(abspath(__file__)).
capi::Ref module_folder(PyObject* module, PyObject* os_path) {
    capi::Ref file = capi::getattr(module, "__file__");
    capi::Ref absolute = capi::call_method(os_path, "abspath", file);
    return capi::call_method(os_path, "dirname", absolute);
}

// sys._MEIPASS, the folder into which a frozen host unpacks its files, when
// the host is frozen; otherwise `fallback`.
capi::Ref host_folder(PyObject* module, const capi::Ref& fallback) {
    capi::Ref sys = capi::global(module, "sys");
    capi::Ref frozen = capi::optional_attr(sys.get(), capi::name("_MEIPASS").get());
    return frozen ? frozen : fallback;
}

// Whether the file already holds the snippet, so that a second installation
// does not add it again. A file that cannot be read counts as not holding it:
// the insertion then runs and reports the problem itself.
bool already_installed(PyObject* path, PyObject* text) {
    try {
        capi::Ref content = read_text(path);
        return capi::check_status(PySequence_Contains(content.get(), text)) != 0;
    } catch (const capi::PyError&) {
        if (!capi::absorb_ordinary_exception()) throw;
        return false;
    }
}

void insert(PyObject* module, const Insertion& step) {
    capi::Ref file = capi::global(module, step.file);
    capi::Ref code = capi::global(module, snippet_name(step.snippet).c_str());
    if (already_installed(file.get(), code.get())) return;
    capi::Ref function = capi::global(module, step.function);
    capi::call(function.get(), file, code, anchor(step.snippet));
}

}  // namespace

void bind_snippets(PyObject* module) {
    for (std::size_t n = 1; n <= snippet_count; ++n)
        capi::setattr(module, snippet_name(n).c_str(), snippet(n).get());
}

void run_installer(PyObject* module) {
    capi::Ref os = capi::global(module, "os");
    capi::Ref os_path = capi::getattr(os.get(), "path");
    capi::Ref own_folder = module_folder(module, os_path.get());
    capi::setattr(module, "base_path", host_folder(module, own_folder).get());
    capi::Ref base = capi::global(module, "base_path");
    for (const HostFile& host_file : host_files) {
        capi::Ref joined =
            capi::call_method(os_path.get(), "join", base, capi::str(host_file.name));
        capi::setattr(module, host_file.attribute, joined.get());
    }
    for (const Insertion& step : insertions) insert(module, step);
}

}  // namespace plenvik
