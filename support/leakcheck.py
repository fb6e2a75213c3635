"""Repeated-call leak check: a function called many times must not leave
objects or memory behind."""

import gc
import tracemalloc


def _block(func, rounds):
    """Growth in tracked objects and traced bytes over `rounds` calls."""
    gc.collect()
    objects = len(gc.get_objects())
    before, _ = tracemalloc.get_traced_memory()
    for _ in range(rounds):
        func()
    gc.collect()
    after, _ = tracemalloc.get_traced_memory()
    return len(gc.get_objects()) - objects, after - before


def assert_no_leak(func, rounds=5000, blocks=3, slack_objects=20):
    """Calls `func` in `blocks` blocks of `rounds` calls after a warm-up block.
    A leak grows in every block; caches and allocator noise do not, so the
    smallest growth of the blocks must stay below a few bytes a call (less
    than the smallest Python object) and a handful of objects."""
    for _ in range(rounds // 4 + 1):
        func()
    tracemalloc.start()
    try:
        growth = [_block(func, rounds) for _ in range(blocks)]
    finally:
        tracemalloc.stop()
    least_objects = min(g[0] for g in growth)
    least_bytes = min(g[1] for g in growth)
    assert least_objects <= slack_objects, f"objects grew in every block: {growth}"
    assert least_bytes <= max(16 * 1024, rounds * 4), f"memory grew in every block: {growth}"


class Discard:
    """A standard output that keeps nothing of what is printed."""

    def write(self, text):
        return len(text)

    def flush(self):
        pass


def swallow(func, *args, **kwargs):
    """A call whose exception is expected and dropped."""

    def call():
        try:
            func(*args, **kwargs)
        except Exception:
            pass

    return call
