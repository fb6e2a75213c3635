"""Argument binding of the public functions against plain Python functions
of the same shape: the same calls must fail with the same TypeError text."""

import inspect

import pytest

import Sorvane

SHAPES = {
    "Sorvane_Strategy": ("casino", "table", "currency", "base_unit", "initial_balance", "goal",
                         "max_loss", "number", "to_addr", "version", "liveStats"),
    "Sorvane_Simulator": ("base_unit", "initial_balance", "goal", "max_loss"),
    "Sorvane_Percentage": ("base_unit", "initial_balance", "goal", "max_loss", "username",
                           "already_checked"),
    "Sorvane_Optimal_Base_Unit": ("casino", "table", "currency", "initial_balance", "goal",
                                  "max_loss", "username"),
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


def message(func, args, kwargs):
    with pytest.raises(TypeError) as info:
        func(*args, **kwargs)
    return str(info.value)


@pytest.mark.parametrize("name", SHAPES)
def test_binding_errors_match_a_plain_def(name):
    params = SHAPES[name]
    reference = plain_def(name, params)
    func = getattr(Sorvane, name)
    for args, kwargs in calls_for(params):
        assert message(func, args, kwargs) == message(reference, args, kwargs), (args, kwargs)


@pytest.mark.parametrize("name", SHAPES)
def test_complete_calls_reach_the_body(name):
    """A correct call, positional or by keyword in any order, gets past the
    binder: the pending functions then say so themselves."""
    params = SHAPES[name]
    func = getattr(Sorvane, name)
    by_keyword = {p: None for p in reversed(params)}
    for args, kwargs in [(tuple(range(len(params))), {}), ((), by_keyword),
                         ((0,), {p: 0 for p in params[1:]})]:
        try:
            func(*args, **kwargs)
        except NotImplementedError as exc:
            assert name in str(exc)
        except TypeError as exc:
            # Implemented functions may reject these values, never the binding.
            assert "argument" not in str(exc), exc
        except Exception:
            pass


@pytest.mark.parametrize("name,param", [("read_data_from_file", "file_path"),
                                        ("process_sorvane_data", "data")])
def test_one_argument_functions(name, param):
    func = getattr(Sorvane, name)
    reference = plain_def(name, (param,))
    for args in [(), (1, 2), (1, 2, 3)]:
        assert message(func, args, {}) == message(reference, args, {})
    for args, kwargs in [((), {param: {}}), (({},), {"x": 1}), ((), {"other": 1})]:
        assert message(func, args, kwargs) == f"{name}() takes no keyword arguments"
    # The same wording as a built-in that takes no keyword arguments.
    assert message(len, (), {"obj": 1}) == "len() takes no keyword arguments"


def test_keyword_names_given_as_str_subclass():
    class Name(str):
        pass
    # A goal of 0 is reached before any draw.
    assert Sorvane.Sorvane_Simulator(1, 100, 0, **{Name("max_loss"): 100}) == "yes"
    assert inspect.isbuiltin(Sorvane.Sorvane_Simulator)
