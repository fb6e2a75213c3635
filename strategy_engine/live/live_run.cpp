// Sorvane_Strategy: the live run on one table, from the first look at the
// table to the end-of-run report.
#include "live_run.hpp"

#include "capi/error_scope.hpp"
#include "capi/operators.hpp"
#include "placement.hpp"
#include "report.hpp"
#include "run.hpp"
#include "table_rules.hpp"

namespace sorvane {

namespace {

// The pause between two tries of a waiting loop (an empty settings file, a
// table that is not ready), so that waiting does not keep a processor busy.
constexpr double retry_pause = 0.1;
// The pause result_if_available makes between hearing that betting has closed and asking
// can_I_bet.
constexpr double after_closed_betting = 0.2;
constexpr long between_messages = 7;

// Puts one yes-or-no question to the host about this run's casino and table. The answer is read by
// Python truth, so it need not be a bool.
bool table_says(const RunContext& ctx, const char* question) {
    capi::Ref answer = host(ctx, question, ctx.casino, ctx.table);
    return capi::truth(answer.get());
}

// A new dict that numbers the bet kinds from 0 for straight_up to 6 for even_chance; set_up keeps
// it in the context for the whole run.
capi::Ref max_index() {
    return capi::check(Py_BuildValue("{si,si,si,si,si,si,si}", "straight_up", 0, "split", 1,
                                     "street", 2, "corner", 3, "double_street", 4,
                                     "dozen_or_column", 5, "even_chance", 6));
}

// The progression saved in the host's form under APPDATA; empties the file
// and waits while the host has not written it.
capi::Ref progression_from_file(PyObject* module, const RunContext& ctx) {
    capi::Ref os = capi::global(module, "os");
    capi::Ref os_path = capi::getattr(os.get(), "path");
    capi::Ref appdata = capi::call_method(os.get(), "getenv", capi::str("APPDATA"));
    capi::Ref folder =
        capi::call_method(os_path.get(), "join", appdata, capi::str("Talvori_Roulette"));
    capi::Ref makedirs = capi::getattr(os.get(), "makedirs");
    capi::Ref exist_ok = capi::check(Py_BuildValue("(s)", "exist_ok"));
    capi::call_with_keywords(makedirs.get(), exist_ok.get(), folder, capi::boolean(true));
    capi::Ref file_path =
        capi::call_method(os_path.get(), "join", folder, capi::str("form_data.txt"));
    auto read = [&] {
        capi::Ref reader = capi::global(module, "read_data_from_file");
        return capi::call(reader.get(), file_path);
    };
    // Read before the file is emptied, so a progression already waiting there is used and the loop
    // below is skipped.
    capi::Ref data = read();
    capi::Ref open = capi::builtin("open");
    // Opening with "w" truncates the file, or creates it when missing, so closing it at once is
    // enough to leave it empty.
    capi::Ref emptied = capi::call(open.get(), file_path, capi::str("w"));
    capi::call_method(emptied.get(), "close");
    // None stands for nothing to use yet. The wait has no limit, and the file is not emptied
    // again, so the data that ends the wait stays in it.
    while (data.get() == Py_None) {
        sleep(ctx, retry_pause);
        data = read();
    }
    capi::Ref process = capi::global(module, "process_sorvane_data");
    return capi::call(process.get(), data);
}

// [float(x) for x in progression] (or [float(progression)]); [2.0] when that
// fails with an ordinary exception.
capi::Ref floats_of(PyObject* progression) {
    capi::Ref out = capi::new_list();
    auto add = [&](PyObject* x) { capi::append(out.get(), capi::check(PyNumber_Float(x)).get()); };
    try {
        // Only a list or a tuple is walked; anything else is converted whole, so the string "2.5"
        // gives [2.5] rather than one entry per character.
        if (PyList_Check(progression) || PyTuple_Check(progression)) {
            capi::Ref iterator = capi::check(PyObject_GetIter(progression));
            while (capi::Ref x = capi::Ref::steal(PyIter_Next(iterator.get()))) add(x.get());
            // PyIter_Next returns null both at the end and on an error, so only the pending
            // exception tells a finished walk from a failed one.
            if (PyErr_Occurred()) throw capi::PyError{};
        } else {
            add(progression);
        }
        return out;
    } catch (const capi::PyError&) {
        // One bad entry discards the whole list: (1, "x") gives [2.0], not [1.0]. Exceptions that
        // are not ordinary ones go on to the caller.
        if (!capi::absorb_ordinary_exception()) throw;
        return capi::check(Py_BuildValue("[d]", 2.0));
    }
}

// The positive factors of the progression, [2.0] when none is left.
capi::Ref prog_list_of(PyObject* progression) {
    // [1, 0, -2, 3] becomes [1.0, 3.0]. A NaN is dropped too, since it fails the comparison with
    // 0.0, and the list returned is never empty.
    capi::Ref floats = floats_of(progression);
    capi::Ref kept = capi::new_list();
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(floats.get()); ++i) {
        PyObject* f = PyList_GET_ITEM(floats.get(), i);  // exact floats: no callback here
        if (PyFloat_AS_DOUBLE(f) > 0.0) capi::append(kept.get(), f);
    }
    if (PyList_GET_SIZE(kept.get()) == 0) return capi::check(Py_BuildValue("[d]", 2.0));
    return kept;
}

// Fills the run in an order that matters: the time module is stored before the progression is
// fetched, because that may wait on the host's file and sleep through the context.
void set_up(Run& run, PyObject* module, const StrategyArgs& args) {
    RunContext& ctx = run.ctx;
    ctx.module = module;
    ctx.casino = capi::Ref::borrow(args.casino);
    ctx.table = capi::Ref::borrow(args.table);
    ctx.currency = capi::Ref::borrow(args.currency);
    ctx.version = capi::Ref::borrow(args.version);
    ctx.initial_balance = capi::Ref::borrow(args.initial_balance);
    run.base_unit = capi::Ref::borrow(args.base_unit);
    run.to_addr = capi::Ref::borrow(args.to_addr);
    run.live_stats = capi::Ref::borrow(args.liveStats);
    ctx.time = capi::import_module("time");
    run.datetime = capi::getattr(capi::import_module("datetime").get(), "datetime");
    ctx.MAX_INDEX = max_index();
    capi::Ref progression = capi::Ref::borrow(args.number);
    // A progression equal to 0 asks for the one in the file; 0.0 and False are equal to 0 as well.
    // A list such as [0] is not, and ends as [2.0] in prog_list_of.
    if (capi::py::holds(progression.get(), capi::integer(0).get(), Py_EQ))
        progression = progression_from_file(module, ctx);
    ctx.prog_list = prog_list_of(progression.get());
    run.start_time = capi::call_method(ctx.time.get(), "time");
    run.label = capi::str("Sorvane");
    // The rounded amount replaces the raw argument stored above, and the balance and the
    // progression's first peak start from that same value.
    ctx.initial_balance = capi::py::round2(args.initial_balance);
    ctx.balance = ctx.initial_balance;
    run.progression.last_peak = ctx.initial_balance;
    run.goal = capi::py::round2(args.goal);
    run.max_loss = capi::py::round2(args.max_loss);
    run.spins = capi::new_list();
    run.balances = capi::new_list();
}

// Waits while the host reports the table as not ready; mutes it and speaks
// the message once if it had to wait at all.
void light_wait(const RunContext& ctx) {
    bool waited = false;
    while (table_says(ctx, "is_light")) {
        // Muting and both speak_message calls, between_messages apart, belong to the first pass
        // alone; later passes only pause and ask again.
        if (!waited) {
            host(ctx, "mute", ctx.casino, ctx.table);
            host(ctx, "speak_message");
            sleep(ctx, capi::integer(between_messages).get());
            host(ctx, "speak_message");
            waited = true;
        }
        sleep(ctx, retry_pause);
    }
}

// Without live stats run.live_graph stays unset. Otherwise the graph opens with one point, the
// initial balance at spin 0.
void start_graph(Run& run) {
    if (!shows_live_stats(run)) return;
    capi::Ref live_graph_module = capi::global(run.ctx.module, "Live_Graph");
    capi::Ref window_class = capi::getattr(live_graph_module.get(), "LiveGraph");
    run.live_graph = capi::call(window_class.get(), capi::str("Live Stats"), run.label,
                                capi::str("assets/Corvello_logo.ico"), run.ctx.initial_balance);
    capi::Ref first_spin = capi::check(Py_BuildValue("[i]", 0));
    capi::Ref first_balance = capi::new_list();
    capi::append(first_balance.get(), run.ctx.initial_balance.get());
    capi::call_method(run.live_graph.get(), "update_graph", run.label, first_spin, first_balance,
                      capi::integer(0));
    capi::call_method(run.live_graph.get(), "keep_alive");
}

// The winning number, when betting has closed and the host has it.
capi::Ref result_if_available(const RunContext& ctx) {
    // An empty Ref means no result yet. Both questions must be answered yes, the second only after
    // the pause, before the host is asked for the number.
    if (!table_says(ctx, "bet_time_closed")) return {};
    sleep(ctx, after_closed_betting);
    if (!table_says(ctx, "can_I_bet")) return {};
    capi::Ref answer = host(ctx, "result_check", ctx.casino, ctx.table, capi::integer(1));
    return normalize_result(answer.get());
}

// The newest result is at the back, where play_spin looks for it. One result arrives at a time, so
// dropping one from the front is enough to keep the limit.
void remember(Run& run, capi::Ref result) {
    run.recent.push_back(std::move(result));
    if (run.recent.size() > recent_limit) run.recent.pop_front();
}

bool stops_before_betting(const Run& run, const StakePlan& plan) {
    const RunContext& ctx = run.ctx;
    // The floor is tested on the balance as it would stand once the whole stake is gone, the
    // target on the balance before it.
    capi::Ref after_bet = capi::py::sub(ctx.balance.get(), plan.total_bet.get());
    if (below_floor(run, after_bet.get())) return true;
    if (reached_target(run, ctx.balance.get())) return true;
    // A plan without numbers has no per-number stake to hold against the table's limit.
    if (plan.number_count > 0) {
        capi::Ref stake = capi::check(PyNumber_Float(plan.per_number_stake.get()));
        if (!capi::truth(per_number_limit_ok(ctx, stake.get()).get())) return true;
    }
    capi::Ref stake = capi::check(PyNumber_Float(plan.ec_stake.get()));
    if (!capi::truth(ec_limit_ok(ctx, stake.get()).get())) return true;
    // Nothing staked now and at no later step: the balance can never move again.
    capi::Ref zero = capi::integer(0);
    // The look at later steps is made only when this step stakes nothing; a zero stake alone does
    // not end the run.
    return !capi::py::holds(plan.total_bet.get(), zero.get(), Py_GT) &&
           !stakes_later(ctx, run.base_unit.get(), run.progression.step_idx, plan);
}

void place_bet(Run& run, const StakePlan& plan, const BetDecision& bet) {
    RunContext& ctx = run.ctx;
    // The point is added before deduct runs at the end, so the context still holds the balance
    // from before this stake.
    add_graph_point(run, plan.total_bet.get());
    capi::Ref zero = capi::integer(0);
    if (plan.number_count > 0 && capi::py::holds(plan.total_num.get(), zero.get(), Py_GT))
        place_numbers_optimized(ctx, plan.total_num.get(), bet.numbers.get());
    if (capi::py::holds(plan.ec_stake.get(), zero.get(), Py_GT))
        place_ec_oldway(ctx, plan.ec_stake.get(), bet.chance);
    deduct(ctx, plan);
}

// One pass of the spin loop; tells whether the run goes on.
bool play_spin(Run& run) {
    RunContext& ctx = run.ctx;
    // With no result known, 0 stands in: the bet is then even, with zero and the odd numbers
    // except 15 and 19. The 0 stays in the history like a real result.
    if (run.recent.empty()) run.recent.push_back(capi::integer(0));
    capi::Ref last_r = run.recent.back();
    const BetDecision bet = rule_from_last(last_r.get());
    // One plan serves the stop checks, the placing and the settling, so all three work with the
    // same stakes. It must be made before advance moves the step.
    const StakePlan plan =
        stake_plan(ctx, run.base_unit.get(), run.progression.step_idx, bet.numbers.get());
    // Tested before the table is asked whether it takes bets, so the run can end while betting is
    // closed.
    if (stops_before_betting(run, plan)) return false;
    bool placed_bet = false;
    if (table_says(ctx, "can_I_bet")) {
        place_bet(run, plan, bet);
        placed_bet = true;
    }
    capi::Ref result = result_if_available(ctx);
    if (!result) return true;
    ++run.spin;
    // A spin watched without a bet is counted and remembered, but leaves the progression alone.
    // Settling comes before remember, which moves the result away.
    if (placed_bet) advance(ctx, run.progression, settle(ctx, plan, result.get(), bet));
    remember(run, std::move(result));
    return true;
}

// Unlike the check before betting, this one takes the balance as it stands, with no coming stake
// subtracted.
bool stops_after_spin(const Run& run) {
    return below_floor(run, run.ctx.balance.get()) || reached_target(run, run.ctx.balance.get());
}

}  // namespace

const capi::Signature strategy_signature{.qualname = "Sorvane.Sorvane_Strategy"};

capi::Ref strategy(PyObject* module, const StrategyArgs& args) {
    Run run;
    set_up(run, module, args);
    light_wait(run.ctx);
    start_graph(run);
    // A number already available at the start gives the first bet a real result to follow instead
    // of the 0 play_spin would put in.
    if (capi::Ref first = result_if_available(run.ctx)) remember(run, std::move(first));
    // The loop's work is all in its condition: a pass that returns false ends the run at once,
    // without the second check.
    while (play_spin(run) && !stops_after_spin(run)) {
    }
    // Reached only when the loop ends by itself; an exception from the host or a helper leaves the
    // function before the report.
    report_end_of_run(run);
    return capi::none();
}

}  // namespace sorvane
