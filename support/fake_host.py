"""A recording fake of the host modules ``Corvello`` and ``Live_Graph``.

Every operation the engine may call exists on ``host.corvello`` (a module
object) and ``host.live_graph``; each call is recorded, in order, in
``host.calls`` as a ``Call(name, args, kwargs)``. Answers are scripted per
operation::

    host = Host()
    host.answer("is_light", True, True, False)   # three answers, then the default
    host.answer("result_check", 7, then=0)       # one answer, then 0 for ever
    host.answer_with("max_bets", lambda casino, table: [5] * 7)
    host.fail("click_on_number", RuntimeError("jammed"), at=3)

Window calls are recorded under "LiveGraph", "LiveGraph.update_graph",
"LiveGraph.keep_alive" and "LiveGraph.run".

``host.truth("liveStats")`` is an argument whose truth is scripted and
recorded like an operation: each ``bool()`` of it is a call of that name
(``host.answer("liveStats", True, False)``, ``host.fail("liveStats", ...)``);
unscripted, it is false.

Lists passed to a call may change later (the engine keeps appending to the
curve it hands the window); ``Call.seen`` holds the arguments as they were at
the moment of the call, lists copied.

``host.install_clock(monkeypatch)`` replaces ``time.sleep`` and ``time.time``
by a fake clock that records "time.sleep" (with the seconds) and "time.time"
in the same call sequence; sleeping advances the clock, nothing really waits.
"""

from __future__ import annotations

import collections
import types
from collections.abc import Callable
from dataclasses import dataclass, field
from typing import Any

CORVELLO_OPERATIONS = (
    "is_light",
    "mute",
    "speak_message",
    "bet_time_closed",
    "can_I_bet",
    "result_check",
    "la_partage_tables",
    "max_bets",
    "optimize_bet_placement",
    "find_best_combination",
    "click_at_base_unit",
    "click_on_number",
    "click_at_double",
    "click_on_even",
    "click_on_odd",
    "click_on_first_half",
    "click_on_second_half",
    "format_time",
    "save_balance",
    "save_data",
    "send_email",
    "get_base_units",
)

# Default answers: a table that is ready, never opens for bets and accepts
# every stake. Callables are called with the operation's arguments.
DEFAULTS: dict[str, Any] = {
    "is_light": False,
    "bet_time_closed": False,
    "can_I_bet": False,
    "result_check": 0,
    "la_partage_tables": lambda: [],
    "max_bets": lambda casino, table: [1000, 1000, 1000, 1000, 1000, 1000, 1000],
    "optimize_bet_placement": "Old way",
    "find_best_combination": lambda *a: {1: 1},
    "format_time": lambda seconds: f"{seconds} s",
    "get_base_units": lambda casino, table, currency: [1, 2, 5],
}


@dataclass
class Call:
    name: str
    args: tuple
    kwargs: dict = field(default_factory=dict)
    seen: tuple = ()


class Host:
    def __init__(self) -> None:
        self.calls: list[Call] = []
        self._scripts: dict[str, collections.deque] = {}
        self._then: dict[str, Any] = {}
        self._failures: dict[str, tuple[int, BaseException]] = {}
        self._counts: collections.Counter = collections.Counter()
        self.corvello = types.ModuleType("Corvello")
        for name in CORVELLO_OPERATIONS:
            setattr(self.corvello, name, self._operation(name))
        self.live_graph = types.ModuleType("Live_Graph")
        self.live_graph.LiveGraph = self._window_class()

    # -- scripting ---------------------------------------------------------
    def answer(self, name: str, *values: Any, then: Any = ...) -> Host:
        """Answer the next calls of `name` with `values`, in order; after them
        answer `then` (when given) or the default."""
        self._scripts[name] = collections.deque(values)
        if then is not ...:
            self._then[name] = then
        return self

    def answer_with(self, name: str, func: Callable[..., Any]) -> Host:
        """Compute every answer of `name` by calling `func` with its arguments."""
        self._scripts.pop(name, None)
        self._then[name] = func
        return self

    def fail(self, name: str, exc: BaseException, at: int = 1) -> Host:
        """Raise `exc` at the `at`-th call of `name` (counted from 1)."""
        self._failures[name] = (at, exc)
        return self

    def truth(self, name: str) -> object:
        """An object whose every truth test is the call `name` of this host."""
        host = self

        class Truth:
            def __bool__(self) -> bool:
                return bool(host._respond(name, (), {}))

        return Truth()

    # -- reading back ------------------------------------------------------
    def names(self) -> list[str]:
        return [c.name for c in self.calls]

    def calls_to(self, name: str) -> list[Call]:
        return [c for c in self.calls if c.name == name]

    def count(self, name: str) -> int:
        return self._counts[name]

    def sleeps(self) -> list:
        return [c.args[0] for c in self.calls if c.name == "time.sleep"]

    # -- time --------------------------------------------------------------
    def install_clock(self, monkeypatch, start: float = 1_000_000.0) -> Host:
        """Fake time.sleep / time.time; sleeping advances `self.now`."""
        import time

        self.now = start

        def sleep(seconds):
            self._respond("time.sleep", (seconds,), {})
            self.now += seconds

        def now():
            self._respond("time.time", (), {})
            return self.now

        monkeypatch.setattr(time, "sleep", sleep)
        monkeypatch.setattr(time, "time", now)
        return self

    # -- machinery ---------------------------------------------------------
    def _respond(self, name: str, args: tuple, kwargs: dict) -> Any:
        seen = tuple(list(a) if isinstance(a, list) else a for a in args)
        self.calls.append(Call(name, args, dict(kwargs), seen))
        self._counts[name] += 1
        failure = self._failures.get(name)
        if failure is not None and failure[0] == self._counts[name]:
            raise failure[1]
        script = self._scripts.get(name)
        if script:
            value = script.popleft()
        else:
            value = self._then.get(name, DEFAULTS.get(name))
        return value(*args, **kwargs) if callable(value) else value

    def _operation(self, name: str) -> Callable[..., Any]:
        def operation(*args: Any, **kwargs: Any) -> Any:
            return self._respond(name, args, kwargs)

        operation.__name__ = name
        return operation

    def _window_class(self) -> type:
        host = self

        class LiveGraph:
            def __init__(self, *args: Any, **kwargs: Any) -> None:
                host._respond("LiveGraph", args, kwargs)

            def update_graph(self, *args: Any, **kwargs: Any) -> Any:
                return host._respond("LiveGraph.update_graph", args, kwargs)

            def keep_alive(self, *args: Any, **kwargs: Any) -> Any:
                return host._respond("LiveGraph.keep_alive", args, kwargs)

            def run(self, *args: Any, **kwargs: Any) -> Any:
                return host._respond("LiveGraph.run", args, kwargs)

        return LiveGraph
