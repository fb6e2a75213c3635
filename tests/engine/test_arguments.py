"""Argument binding of the public functions against plain Python functions
of the same shape: the same calls must fail with the same TypeError text,
and a complete call binds the same way however its arguments are passed."""

import inspect
import random

import pytest
import Sorvane

from support.fake_host import Host
from support.live_run import RUN_ARGS, script
from support.simcheck import outcome, same_result

SHAPES = {
    "Sorvane_Strategy": (
        "casino",
        "table",
        "currency",
        "base_unit",
        "initial_balance",
        "goal",
        "max_loss",
        "number",
        "to_addr",
        "version",
        "liveStats",
    ),
    "Sorvane_Simulator": ("base_unit", "initial_balance", "goal", "max_loss"),
    "Sorvane_Percentage": (
        "base_unit",
        "initial_balance",
        "goal",
        "max_loss",
        "username",
        "already_checked",
    ),
    "Sorvane_Optimal_Base_Unit": (
        "casino",
        "table",
        "currency",
        "initial_balance",
        "goal",
        "max_loss",
        "username",
    ),
}


def plain_def(name, params):
    namespace = {}
    exec(f"def {name}({', '.join(params)}): pass", namespace)
    return namespace[name]


def calls_for(params):
    """Wrong calls of every kind for a function with these parameters."""
    n = len(params)
    values = list(range(n))
    yield (), {}
    yield tuple(values[:1]), {}
    yield tuple(values[:-1]), {}
    yield tuple(values) + (99,), {}
    yield tuple(values) + (98, 99), {"nope": 1}
    yield tuple(values[:-1]), {"nope": 1}
    yield tuple(values), {params[0]: 1}
    yield tuple(values[:2]), {params[1]: 1, params[-1]: 2}
    yield (), {p: 0 for p in params[1:]}
    yield (), {params[-1]: 0, "zzz": 1}
    yield tuple(values) + (1,), {params[0]: 5}


# Wrong calls of particular shapes, beside the generated ones.
PARTICULAR_CALLS = [
    ("Sorvane_Simulator", (1, 2, 3), {}),
    ("Sorvane_Simulator", (1, 2, 3, 4, 5, 6, 7), {}),
    ("Sorvane_Simulator", (1, 2, 3, 4), {"base_unit": 1}),
    ("Sorvane_Simulator", (), {"nope": 1}),
    ("Sorvane_Percentage", (1, 2, 3), {}),
    ("Sorvane_Percentage", (1, 2, 3, 4, 5, 6, 7), {}),
    ("Sorvane_Percentage", (1, 2, 3, 4), {"base_unit": 1}),
    ("Sorvane_Percentage", (), {"nope": 1}),
    ("Sorvane_Strategy", (1,) * 10, {}),
    ("Sorvane_Strategy", (1,) * 12, {}),
    ("Sorvane_Strategy", (1,) * 11, {"casino": 1}),
    ("Sorvane_Strategy", (), dict(RUN_ARGS, extra=1)),
]

WRONG_CALLS = [
    (name, args, kwargs) for name, params in SHAPES.items() for args, kwargs in calls_for(params)
] + PARTICULAR_CALLS


def message(func, args, kwargs):
    with pytest.raises(TypeError) as info:
        func(*args, **kwargs)
    return str(info.value)


def test_the_live_run_arguments_follow_the_shape():
    assert list(SHAPES["Sorvane_Strategy"]) == list(RUN_ARGS)


@pytest.mark.parametrize("name, args, kwargs", WRONG_CALLS)
def test_binding_errors_match_a_plain_def(name, args, kwargs):
    reference = plain_def(name, SHAPES[name])
    assert message(getattr(Sorvane, name), args, kwargs) == message(reference, args, kwargs)


# A complete call of each function, parameters in order; no two values alike,
# so that an argument bound to the wrong parameter changes the run.
COMPLETE = {
    "Sorvane_Strategy": RUN_ARGS,
    "Sorvane_Simulator": dict(base_unit=1, initial_balance=100, goal=30, max_loss=80),
    "Sorvane_Percentage": dict(
        base_unit=1, initial_balance=100, goal=30, max_loss=80, username="u", already_checked=True
    ),
    "Sorvane_Optimal_Base_Unit": dict(
        casino="c",
        table="t",
        currency="EUR",
        initial_balance=100,
        goal=20,
        max_loss=80,
        username="u",
    ),
}


def bound_run(monkeypatch, name, args, kwargs):
    """The call on a fresh recording host with its fake clock, from the state
    of random.seed(3): its outcome, the generator's next output and the host
    calls it made."""
    host = Host()
    monkeypatch.setattr(Sorvane, "Corvello", host.corvello)
    monkeypatch.setattr(Sorvane, "Live_Graph", host.live_graph)
    host.install_clock(monkeypatch)
    script(host, [(True, 8), (True, 3)], seed=8)
    random.seed(3)
    result = outcome(lambda: getattr(Sorvane, name)(*args, **kwargs))
    return result, random.random(), [(c.name, c.seen, c.kwargs) for c in host.calls]


@pytest.mark.usefixtures("fixed_date")
@pytest.mark.parametrize("name", SHAPES)
def test_complete_calls_bind_alike_by_position_and_by_keyword(monkeypatch, name):
    """By keyword in reverse order, or half by position and half by keyword,
    a complete call makes the run that the call by position makes."""
    values = COMPLETE[name]
    assert list(values) == list(SHAPES[name])
    assert len({repr(v) for v in values.values()}) == len(values)
    by_position = bound_run(monkeypatch, name, tuple(values.values()), {})
    assert by_position[0][0] == "returned", by_position[0]
    half = len(values) // 2
    items = list(values.items())
    for args, kwargs in [
        ((), dict(reversed(items))),
        (tuple(values.values())[:half], dict(reversed(items[half:]))),
    ]:
        result, next_draw, calls = bound_run(monkeypatch, name, args, kwargs)
        assert same_result(result, by_position[0]), (args, kwargs, result)
        assert next_draw == by_position[1], ("generator state differs", args, kwargs)
        assert calls == by_position[2], (args, kwargs)


@pytest.mark.parametrize(
    "name,param", [("read_data_from_file", "file_path"), ("process_sorvane_data", "data")]
)
def test_one_argument_functions(name, param):
    func = getattr(Sorvane, name)
    reference = plain_def(name, (param,))
    for args in [(), (1, 2), (1, 2, 3)]:
        assert message(func, args, {}) == message(reference, args, {})
    # The same wording as a built-in that takes no keyword arguments.
    builtin = message(len, (), {"obj": 1})
    assert builtin.startswith("len() ")
    for args, kwargs in [((), {param: {}}), (({},), {"x": 1}), ((), {"other": 1})]:
        assert message(func, args, kwargs) == builtin.replace("len()", f"{name}()", 1)


def test_keyword_names_given_as_str_subclass():
    class Name(str):
        pass

    # A goal of 0 is reached before any draw.
    assert Sorvane.Sorvane_Simulator(1, 100, 0, **{Name("max_loss"): 100}) == "yes"
    assert inspect.isbuiltin(Sorvane.Sorvane_Simulator)
