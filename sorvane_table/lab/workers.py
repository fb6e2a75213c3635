"""One function over many items, on worker processes of this machine or on a
Dask distributed cluster, each result handed back as soon as it is ready.

Items travel in small batches, and every result comes back with the position
of its item: a caller that puts the results in that order gets the same output
whatever the number of workers. Ctrl-C in the caller stops every worker at
once (each ends with the item at hand); what was handed back before it is
the caller's to keep. The function and the items must pickle (a module-level
function and plain data do).
"""

from __future__ import annotations

import concurrent.futures
import contextlib
import functools
import math
import multiprocessing
import os
import signal
import sys
from collections.abc import Callable, Iterable, Iterator

from ..base.errors import ClusterUnavailable

# Batches per worker and the largest batch: enough batches for the workers to
# share the work out evenly and for a progress bar to move, few enough that
# sending them costs little. Processes of this machine take small batches (a
# few runs, tens of milliseconds), so that the last ones end close together;
# a cluster's are larger, each one a task its scheduler keeps track of.
_PROCESS_BATCHES = (32, 8)
_CLUSTER_BATCHES = (8, 32)
CONNECT_TIMEOUT = "10s"  # for the Dask scheduler to answer


def default_jobs() -> int:
    """Worker processes when the user names none: one a processor."""
    return os.cpu_count() or 1


def completed(
    function: Callable, items: Iterable, jobs: int | None = None, cluster: str | None = None
) -> Iterator[tuple[int, object]]:
    """(position, function(item)) for every item, in the order they finish:
    in this process for one job, on `jobs` worker processes (default: one a
    processor), or on the Dask cluster whose scheduler is at `cluster`."""
    items = list(items)
    if not items:
        return
    if cluster is not None:
        yield from _on_cluster(function, items, cluster)
        return
    jobs = default_jobs() if jobs is None else jobs
    if jobs < 1:
        raise ValueError("jobs must be at least 1")
    if jobs == 1 or len(items) == 1:
        for position, item in enumerate(items):
            yield position, function(item)
        return
    yield from _on_processes(function, items, jobs)


def ordered(
    function: Callable, items: Iterable, jobs: int | None = None, cluster: str | None = None
) -> Iterator:
    """function(item) for every item, in the order of the items, each as soon
    as it and all before it have finished: a map that runs on the workers."""
    waiting: dict[int, object] = {}
    next_position = 0
    for position, result in completed(function, items, jobs, cluster):
        waiting[position] = result
        while next_position in waiting:
            yield waiting.pop(next_position)
            next_position += 1


def batches(
    items: list, workers: int, shape: tuple[int, int] = _PROCESS_BATCHES
) -> list[list[tuple[int, object]]]:
    """The items with their positions, cut into consecutive batches sized for
    `workers` workers: `shape` is (batches per worker, largest batch)."""
    per_worker, largest = shape
    size = max(1, min(largest, math.ceil(len(items) / (workers * per_worker))))
    numbered = list(enumerate(items))
    return [numbered[start : start + size] for start in range(0, len(numbered), size)]


# Set in a worker process: the parent's request to stop after the item at hand.
_stop_request = None


def _run_batch(function: Callable, batch: list) -> list:
    done = []
    for position, item in batch:
        if _stop_request is not None and _stop_request.is_set():
            break
        done.append((position, function(item)))
    return done


def _start_worker(stop_request) -> None:
    # Ctrl-C reaches every process of the terminal's group: the parent alone
    # answers it, by asking the workers to stop.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    global _stop_request
    _stop_request = stop_request


def _on_processes(function, items, jobs) -> Iterator[tuple[int, object]]:
    work = batches(items, jobs)
    context = _context()
    stop_request = context.Event()
    pool = concurrent.futures.ProcessPoolExecutor(
        min(jobs, len(work)),
        mp_context=context,
        initializer=_start_worker,
        initargs=(stop_request,),
    )
    finished = False
    try:
        runner = functools.partial(_run_batch, function)
        with _streams_unflushed():
            pending = [pool.submit(runner, batch) for batch in work]
        for future in concurrent.futures.as_completed(pending):
            yield from future.result()
        finished = True
    finally:
        if not finished:
            # Each worker ends with the run at hand; batches not started are
            # dropped. Killing the workers instead could cut a result off
            # halfway down the pipe and leave the pool waiting for the rest.
            stop_request.set()
        pool.shutdown(wait=True, cancel_futures=True)


class _Unflushed:
    """A standard stream whose flush waits: starting a worker flushes stdout,
    and output closed early (`| head`) must not stop the runs there; the
    command finds it closed when it next writes. The workers start afresh
    (forkserver or spawn), so they inherit no unflushed output."""

    def __init__(self, stream) -> None:
        self._stream = stream

    def flush(self) -> None:
        pass

    def __getattr__(self, name):
        return getattr(self._stream, name)


@contextlib.contextmanager
def _streams_unflushed():
    saved = sys.stdout, sys.stderr
    sys.stdout, sys.stderr = _Unflushed(sys.stdout), _Unflushed(sys.stderr)
    try:
        yield
    finally:
        sys.stdout, sys.stderr = saved


def _context():
    # Workers start from a small server process where there is one: forking
    # the caller itself is unsafe once it runs threads (a Dask client does).
    if "forkserver" not in multiprocessing.get_all_start_methods():
        return multiprocessing.get_context()
    context = multiprocessing.get_context("forkserver")
    # The server imports what every worker needs once (its first start pays
    # for it), so that each worker starts playing at once.
    context.set_forkserver_preload(["__main__", "sorvane_table.lab.worker_start"])
    return context


def _on_cluster(function, items, address) -> Iterator[tuple[int, object]]:
    try:
        import distributed
    except ImportError:
        raise ClusterUnavailable(
            "running on a cluster needs Dask: pip install .[cluster]"
        ) from None
    try:
        client = distributed.Client(address, set_as_default=False, timeout=CONNECT_TIMEOUT)
    except (OSError, TimeoutError) as error:
        raise ClusterUnavailable(f"no Dask scheduler answers at {address}: {error}") from None
    futures = []
    try:
        workers = max(1, sum(client.nthreads().values()))
        runner = functools.partial(_run_batch, function)
        # pure=False: every batch is its own task, even were two alike. A
        # batch whose worker dies is run again by the scheduler, and its
        # results come back once, from the run that finished.
        futures = client.map(runner, batches(items, workers, _CLUSTER_BATCHES), pure=False)
        for future in distributed.as_completed(futures, loop=client.loop):
            yield from future.result()
    finally:
        if futures:
            client.cancel(futures)
        client.close()
