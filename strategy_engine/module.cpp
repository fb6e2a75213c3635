// The Sorvane module: its initialisation and its namespace, bound in this
// order: the host modules and the standard modules it uses, then the six
// public functions.
#include "capi/function.hpp"
#include "capi/module_frame.hpp"
#include "engine_state.hpp"
#include "live/live_run.hpp"
#include "settings.hpp"
#include "sim/simulator.hpp"

namespace {

using namespace sorvane;

PyMethodDef functions[] = {
    capi::def<read_data_from_file_signature, read_data_from_file>(),
    capi::def<process_sorvane_data_signature, process_sorvane_data>(),
    capi::def<strategy_signature, strategy>(),
    capi::def<simulator_signature, simulator>(),
    capi::def<percentage_signature, percentage>(),
    capi::def<optimal_base_unit_signature, optimal_base_unit>(),
    capi::end_of_functions,
};

// Every attribute, global and module name that the engine looks up (beyond
// those of the module frame itself), interned once when the module executes.
// A name missing here still works (it is interned at its lookup), only less
// cheaply.
constexpr const char* interned_names[] = {
    // the namespace and the modules the engine imports
    "Corvello",
    "random",
    "Live_Graph",
    "os",
    "json",
    "read_data_from_file",
    "process_sorvane_data",
    "Sorvane_Simulator",
    "Sorvane_Percentage",
    "ast",
    "time",
    "datetime",
    "sys",
    "open",
    "max",
    "LiveGraph",
    "path",
    // calls into the host
    "is_light",
    "mute",
    "speak_message",
    "bet_time_closed",
    "can_I_bet",
    "result_check",
    "max_bets",
    "la_partage_tables",
    "click_at_base_unit",
    "click_on_number",
    "click_at_double",
    "click_on_even",
    "click_on_odd",
    "click_on_first_half",
    "click_on_second_half",
    "optimize_bet_placement",
    "find_best_combination",
    "format_time",
    "save_balance",
    "save_data",
    "send_email",
    "get_base_units",
    "update_graph",
    "keep_alive",
    "run",
    // methods of the standard library and of values
    "sleep",
    "now",
    "date",
    "strftime",
    "getenv",
    "join",
    "makedirs",
    "stat",
    "st_size",
    "load",
    "literal_eval",
    "get",
    "strip",
    "replace",
    "lower",
    "split",
    "rstrip",
    "items",
    "append",
    "close",
    "randint",
    "monotonic",
    "getswitchinterval",
    "getstate",
    "setstate",
    "co_qualname",
};

void bind_namespace(PyObject* module) {
    for (const char* name : {"Corvello", "random", "Live_Graph", "os", "json"})
        capi::import_and_bind(module, name);
    capi::bind_functions(module, functions);
}

capi::ModuleFrame frame{.name = "Sorvane", .body = bind_namespace, .names = interned_names};

}  // namespace

PyMODINIT_FUNC PyInit_Sorvane() {
    return PyModuleDef_Init(capi::module_definition<frame, EngineState>());
}
