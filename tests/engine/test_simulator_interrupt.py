"""A long estimate ends quickly on Ctrl-C and leaves the shared generator in
a state that the draws it made explain."""

import _thread
import random
import signal
import sys
import threading
import time
from fractions import Fraction

import pytest
import Sorvane

# These tests time their interrupts with SIGALRM themselves: their timeout
# comes from a thread instead (it ends the whole process, should one hang).
pytestmark = pytest.mark.timeout(method="thread")

LONG = (0.01, 10**7, 5 * 10**6, 10**7, "u", True)  # minutes of drawing if left alone
ACCEPTED_TOP_BYTE = 148  # randint(0, 36) keeps a word whose top six bits are < 37


def draws_between(start, end, inside_a_draw=False, max_twists=200_000):
    """The number of whole randint(0, 36) draws that take `start` to `end`, or
    None when `end` is not such a state. With `inside_a_draw`, `end` may also
    lie inside a draw, after words that it rejected: where an interrupt
    arriving in the standard randint's own rejection loop leaves it."""
    words0, i0 = start[1][:624], start[1][624]
    words_end, i_end = end[1][:624], end[1][624]
    if words_end == words0 and i_end >= i0:
        used = i_end - i0
    else:
        walker = random.Random()
        walker.setstate(start)
        used = 624 - i0
        walker.getrandbits(32 * used)
        for _ in range(max_twists):
            walker.getrandbits(32 * 624)
            if walker.getstate()[1][:624] == words_end:
                used += i_end
                break
            used += 624
        else:
            return None
    replay = random.Random()
    replay.setstate(start)
    tops = replay.getrandbits(32 * used).to_bytes(4 * used, "little")[3::4] if used else b""
    if used and tops[-1] >= ACCEPTED_TOP_BYTE and not inside_a_draw:
        return None  # the state lies inside a draw
    accepted = bytes(1 if b < ACCEPTED_TOP_BYTE else 0 for b in range(256))
    return tops.translate(accepted).count(1)


class Stop(Exception):
    pass


class Stopper:
    """Bound as Sorvane.random: records each draw asked of it and raises Stop."""

    def __init__(self):
        self.calls = []

    def randint(self, a, b):
        self.calls.append((a, b))
        raise Stop


def interrupt_by_timer(delay, fired):
    def handler(signum, frame):
        fired.append(time.perf_counter())
        raise KeyboardInterrupt

    previous = signal.signal(signal.SIGALRM, handler)
    signal.setitimer(signal.ITIMER_REAL, delay)
    return lambda: signal.signal(signal.SIGALRM, previous)


def interrupt_from_thread(delay, fired):
    def fire():
        fired.append(time.perf_counter())
        _thread.interrupt_main()

    timer = threading.Timer(delay, fire)
    timer.start()

    def cleanup():
        try:
            timer.join()  # when the call ended first, the interrupt comes here
        except KeyboardInterrupt:
            pass

    return cleanup


def stop_from_thread(delay, fired):
    """After `delay`, a thread binds a Stopper as Sorvane.random; it must get
    the interpreter lock first."""

    def fire():
        fired.append(time.perf_counter())
        Sorvane.random = Stopper()

    timer = threading.Timer(delay, fire)
    timer.start()
    return timer.join


def interrupted_percentage(args, interrupt, delay, expected=KeyboardInterrupt):
    """Sorvane_Percentage(*args), which `interrupt` must end with `expected`;
    returns when the call began and ended, and when the interrupt fired."""
    fired = []
    begin = time.perf_counter()
    cleanup = interrupt(delay, fired)
    try:
        with pytest.raises(expected):
            Sorvane.Sorvane_Percentage(*args)
        ended = time.perf_counter()
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        cleanup()
    assert fired, "the interrupt never arrived"
    return begin, ended, fired[0]


@pytest.mark.parametrize("interrupt", [interrupt_by_timer, interrupt_from_thread])
@pytest.mark.parametrize(
    "args, inside_a_draw",
    [
        pytest.param(LONG, False, id="float-unit"),
        pytest.param((1, 10**9, 10**9, 10**9, "u", True), False, id="int-unit"),
        # Python objects draw through the standard randint, which the interrupt
        # may stop after a rejected word, as it would stop plain Python there.
        pytest.param((Fraction(1, 100),) + LONG[1:], True, id="python-object-path"),
    ],
)
def test_ctrl_c_ends_a_long_percentage_quickly_with_a_consistent_state(
    interrupt, args, inside_a_draw
):
    random.seed(77)
    start = random.getstate()
    begin, ended, fired = interrupted_percentage(args, interrupt, 0.05)
    assert ended - max(fired, begin + 0.05) < 0.1
    assert ended - fired < 0.1
    made = draws_between(start, random.getstate(), inside_a_draw)
    assert made is not None and made > 0


def test_a_handler_that_replaces_random_mid_run_takes_effect(monkeypatch):
    """A signal handler runs between draws, as it would in Python: the draws
    after it come from what it bound, within the run under way."""
    stopper = Stopper()

    def handler(signum, frame):
        Sorvane.random = stopper

    monkeypatch.setattr(Sorvane, "random", random)
    previous = signal.signal(signal.SIGALRM, handler)
    random.seed(6)
    start = random.getstate()
    signal.setitimer(signal.ITIMER_REAL, 0.05)
    try:
        with pytest.raises(Stop):
            Sorvane.Sorvane_Percentage(*LONG)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert stopper.calls == [(0, 36)]
    assert draws_between(start, random.getstate()) > 0


class NeverGotTheLock(Exception):
    pass


def assert_a_waiting_thread_gets_the_lock(monkeypatch, args):
    """With a long switch interval, a thread that waits for the lock while
    Sorvane_Percentage(*args) runs gets it soon and ends the call. Should it
    never get the lock, an alarm ends the call instead."""

    def give_up(signum, frame):
        raise NeverGotTheLock

    monkeypatch.setattr(Sorvane, "random", random)
    previous_interval = sys.getswitchinterval()
    previous_alarm = signal.signal(signal.SIGALRM, give_up)
    sys.setswitchinterval(0.05)
    signal.setitimer(signal.ITIMER_REAL, 2)
    try:
        begin, ended, fired = interrupted_percentage(args, stop_from_thread, 0.02, Stop)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous_alarm)
        sys.setswitchinterval(previous_interval)
    assert fired - begin < 0.3
    assert ended - fired < 0.1


@pytest.mark.parametrize(
    "args", [LONG, (1, 10**9, 10**9, 10**9, "u", True)], ids=["float-unit", "int-unit"]
)
def test_a_thread_waiting_for_the_lock_gets_it_with_a_long_switch_interval(monkeypatch, args):
    """A thread asks for the lock only after a whole switch interval without
    a change of hands: a lock released and taken back more often than that,
    however fast the drawing, would keep the thread waiting to the end."""
    assert_a_waiting_thread_gets_the_lock(monkeypatch, args)


def test_a_clock_that_ran_ahead_does_not_stop_the_lock_offers(monkeypatch):
    reads = []
    with monkeypatch.context() as m:
        m.setattr(time, "monotonic", lambda: reads.append(1) or 1e12)
        Sorvane.Sorvane_Percentage(0.1, 1000, 500, 1000, "u", True)  # long enough to pause
    assert reads  # the estimate read the replaced clock
    assert_a_waiting_thread_gets_the_lock(monkeypatch, LONG)
