"""The virtual clock in place of the time module: for the thread that plays
on it only, while other threads keep the real time."""

import threading
import time

from sorvane_table.model.clock import VirtualClock, patched_time


def test_other_threads_keep_the_real_clock_while_a_run_plays_on_a_virtual_one():
    seen = {}
    go, done = threading.Event(), threading.Event()

    def other():
        go.wait()
        before = time.time()
        time.sleep(0.01)
        seen["other"] = (before, time.time() - before)
        done.set()

    real = time.time, time.sleep
    thread = threading.Thread(target=other)
    thread.start()
    with patched_time(VirtualClock(1_000.0)):
        go.set()
        time.sleep(3600)  # virtual: returns at once
        seen["mine"] = time.time()
        done.wait(10)
    thread.join()
    assert seen["mine"] == 4_600.0
    real_then, slept = seen["other"]
    assert abs(real_then - time.time()) < 60 and 0.01 <= slept < 5
    assert (time.time, time.sleep) == real  # put back
