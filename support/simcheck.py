"""Runs the module and the plain-Python oracle side by side on the same
generator state and compares what they answer and where they leave it."""

import random

import Sorvane

from support import oracle


def outcome(function, *args):
    """What a call returns, or the type and text of what it raises."""
    try:
        return ("returned", function(*args))
    except Exception as exc:  # noqa: BLE001 - the exception is the result
        return ("raised", type(exc), str(exc))


def same_result(a, b):
    """Equal outcomes, NaN equal to NaN and types included."""
    if a[0] != b[0]:
        return False
    if a[0] == "raised":
        return a == b
    return repr(a[1]) == repr(b[1]) and type(a[1]) is type(b[1])


def side_by_side(seed, module_call, oracle_call):
    """Both calls from the state of `random.seed(seed)`: their outcomes and
    the generator's next output after each."""
    random.seed(seed)
    mine = outcome(module_call)
    mine_next = random.random()
    random.seed(seed)
    theirs = outcome(oracle_call)
    theirs_next = random.random()
    return mine, theirs, mine_next, theirs_next


def oracle_namespace(rnd=random, corvello=None):
    return oracle.Namespace(rnd, corvello)


def plain_simulator(*args, rnd=random):
    """Sorvane_Simulator as the plain algorithm plays it, without the rule for
    runs that cannot rise."""
    return oracle.simulator(oracle_namespace(rnd), *args, guarded=False)


def assert_same_as_oracle(seed, name, *args, ns=None):
    """`Sorvane.<name>(*args)` and the oracle's function of that name agree
    on the outcome and on the generator's state afterwards."""
    ns = ns or oracle_namespace()
    mine, theirs, mine_next, theirs_next = side_by_side(
        seed, lambda: getattr(Sorvane, name)(*args), lambda: getattr(ns, name)(*args)
    )
    assert same_result(mine, theirs), (args, mine, theirs)
    assert mine_next == theirs_next, ("generator state differs", args)
    return mine
