"""One function over many items, on worker processes of this machine or on a
Dask distributed cluster, each result handed back as soon as it is ready.

Items travel in small batches, and every result comes back with the position
of its item: a caller that puts the results in that order gets the same output
whatever the number of workers. Ctrl-C in the caller stops every worker at
once (each ends with the item at hand); what was handed back before it is
the caller's to keep. A worker of this machine ends as soon as the caller
has gone, however it ended. The function and the items must pickle (a module-level
function and plain data do).
"""

from __future__ import annotations

import concurrent.futures
import contextlib
import functools
import itertools
import math
import multiprocessing
import os
import queue
import re
import signal
import socket
import sys
import threading
from collections.abc import Callable, Iterable, Iterator, Sized

from ..base.errors import ClusterUnavailable
from ..base.interrupts import held_interrupts

# Batches per worker and the largest batch: enough batches for the workers to
# share the work out evenly and for a progress bar to move, few enough that
# sending them costs little. Processes of this machine take small batches (a
# few runs, tens of milliseconds), so that the last ones end close together;
# a cluster's are larger, each one a task its scheduler keeps track of.
_PROCESS_BATCHES = (32, 8)
_CLUSTER_BATCHES = (8, 32)
CONNECT_SECONDS = 10  # for the Dask scheduler to answer
CONNECT_TIMEOUT = f"{CONNECT_SECONDS}s"
# What a user installs, here and on every worker, to play on a cluster.
CLUSTER_INSTALL = "pip install 'sorvane-plugin[cluster]'"


def default_jobs() -> int:
    """Worker processes when the user names none: one a processor that this
    process may run on (a container or `taskset` may allow fewer than the
    machine has)."""
    counted = getattr(os, "process_cpu_count", None)  # Python 3.13 and later
    if counted is not None:
        return counted() or 1
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0)) or 1
    return os.cpu_count() or 1


# Worker processes beyond a few a processor only wait for each other, and
# each costs its memory and its start: more jobs than that are played on
# that many (the command line says so).
JOBS_PER_PROCESSOR = 4


def most_jobs() -> int:
    """The most worker processes a pool of this machine starts."""
    return JOBS_PER_PROCESSOR * default_jobs()


class Items:
    """Items made only as they are needed, with their number known first:
    a batch of any size starts at once and never holds all its items."""

    def __init__(self, items: Iterable, count: int) -> None:
        self._items, self._count = items, count

    def __len__(self) -> int:
        return self._count

    def __iter__(self) -> Iterator:
        return iter(self._items)


def completed(
    function: Callable, items: Iterable, jobs: int | None = None, cluster: str | None = None
) -> Iterator[tuple[int, object]]:
    """(position, function(item)) for every item, in the order they finish:
    in this process for one job, on `jobs` worker processes (default: one a
    processor), or on the Dask cluster whose scheduler is at `cluster`.

    Items with a length (a list, a range, Items, the seeds of a session) are
    taken one batch at a time, a few batches ahead of the workers, so that
    neither the items nor the results pile up however many there are."""
    if not isinstance(items, Sized):
        items = list(items)
    count = len(items)
    if not count:
        return
    if cluster is not None:
        yield from _on_cluster(function, items, count, cluster)
        return
    jobs = default_jobs() if jobs is None else jobs
    if jobs < 1:
        raise ValueError("jobs must be at least 1")
    if jobs == 1 or count == 1:
        for position, item in enumerate(items):
            yield position, function(item)
        return
    yield from _on_processes(function, items, count, jobs)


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


def batch_size(count: int, workers: int, shape: tuple[int, int] = _PROCESS_BATCHES) -> int:
    """Items in a batch, for `count` items on `workers` workers: `shape` is
    (batches per worker, largest batch)."""
    per_worker, largest = shape
    return max(1, min(largest, math.ceil(count / (workers * per_worker))))


def batches(items: Iterable, size: int) -> Iterator[list[tuple[int, object]]]:
    """The items with their positions, in consecutive batches of `size`."""
    numbered = enumerate(items)
    while batch := list(itertools.islice(numbered, size)):
        yield batch


# Set in a worker process: the parent's request to stop after the item at hand.
_stop_request = None


def _run_batch(function: Callable, batch: list) -> list:
    done = []
    for position, item in batch:
        if _stop_request is not None and _stop_request.is_set():
            break
        done.append((position, function(item)))
    return done


def _start_worker(stop_request, parent_alive) -> None:
    # Ctrl-C reaches every process of the terminal's group, as a SIGTERM to
    # the group does: the parent alone answers them, by asking the workers
    # to stop.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    global _stop_request
    _stop_request = stop_request
    threading.Thread(target=_end_with_parent, args=(parent_alive,), daemon=True).start()


def _end_with_parent(parent_alive) -> None:
    """Waits on a pipe whose writing end the parent alone holds and never
    writes to: the pipe ends when the parent has gone, however it ended (a
    second Ctrl-C, SIGTERM, SIGKILL), and the worker then ends at once
    instead of waiting for ever for batches that will never come."""
    with contextlib.suppress(EOFError, OSError):
        parent_alive.recv_bytes()
    os._exit(1)


def _on_processes(function, items, count, jobs) -> Iterator[tuple[int, object]]:
    jobs = min(jobs, most_jobs())
    size = batch_size(count, jobs)
    work = batches(items, size)
    # Never more workers, nor batches in flight, than there are batches.
    batch_count = math.ceil(count / size)
    context = _context()
    _start_quiet_resource_tracker()
    stop_request = context.Event()
    # Each worker gets the reading end; the writing end stays here alone
    # (the workers start afresh, from the server or by spawning, and
    # inherit nothing else), so that it closes exactly when this process
    # ends.
    parent_alive, alive_here = context.Pipe(duplex=False)
    pool = concurrent.futures.ProcessPoolExecutor(
        min(jobs, batch_count),
        mp_context=context,
        initializer=_start_worker,
        initargs=(stop_request, parent_alive),
    )
    runner = functools.partial(_run_batch, function)
    # Each finished batch is handed over on a queue by its future's callback.
    # Waiting there, a Ctrl-C interrupts one plain lock; concurrent.futures'
    # own wait() takes the lock of every future in flight each time, and a
    # Ctrl-C between two of them left some held, so that the pool could never
    # set their results and its shutdown waited for ever.
    arrived: queue.SimpleQueue = queue.SimpleQueue()
    in_flight = 0

    def submit_next() -> None:
        nonlocal in_flight
        # A Ctrl-C in the middle of submit() could leave the pool with a work
        # item it never hands out: the interrupt takes effect once it is in.
        with held_interrupts():
            batch = next(work, None)
            if batch is not None:
                with _streams_unflushed():
                    future = pool.submit(runner, batch)
                future.add_done_callback(arrived.put)
                in_flight += 1

    finished = False
    try:
        for _ in range(min(jobs * _PROCESS_BATCHES[0], batch_count)):  # the batches in flight
            submit_next()
        while in_flight:
            future = arrived.get()
            in_flight -= 1
            submit_next()
            yield from future.result()
        finished = True
    finally:
        if not finished:
            # Each worker ends with the run at hand; batches not started are
            # dropped. Killing the workers instead could cut a result off
            # halfway down the pipe and leave the pool waiting for the rest.
            stop_request.set()
        pool.shutdown(wait=True, cancel_futures=True)
        alive_here.close()
        parent_alive.close()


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


def _start_quiet_resource_tracker() -> None:
    """Starts multiprocessing's resource tracker, where there is one, with
    its stderr on the null device. The tracker outlives this process to
    remove the named semaphores of the pool (its Event, its queues) when
    this process could not: after a second Ctrl-C, which ends it at once,
    or a SIGKILL. It then does its job, and says on stderr that it did,
    after the tool's last line, where a user takes it for a fault of the
    tool; quiet, it does the same job. A tracker already running is kept."""
    if os.name != "posix":  # the semaphores of Windows end with their process
        return
    from multiprocessing import resource_tracker

    quiet = os.open(os.devnull, os.O_WRONLY)
    saved = os.dup(2)
    try:
        os.dup2(quiet, 2)  # the tracker's stderr is the stderr it starts with
        resource_tracker.ensure_running()
    finally:
        os.dup2(saved, 2)
        os.close(saved)
        os.close(quiet)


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


def check_cluster(address: str) -> None:
    """Make sure that the runs can be played on the Dask cluster at `address`
    before any is: a scheduler answers there, and every worker has the tool
    and the built engine. ClusterUnavailable, in one line, if not."""
    client = _connect(address)
    try:
        try:
            client.run(_worker_ready)
        except Exception as error:  # raised on a worker, as the worker saw it
            raise ClusterUnavailable(
                f"the workers of the Dask cluster at {address} cannot play the runs "
                f"({_one_line(error)}): install the plug-in on every worker, "
                f"{CLUSTER_INSTALL}"
            ) from None
    finally:
        client.close()


def _worker_ready() -> None:
    """Run on every worker: what a run there needs must import."""
    from ..host import engine

    engine.load_sorvane()


def _one_line(error: BaseException) -> str:
    lines = str(error).strip().splitlines()
    text = lines[0] if lines else type(error).__name__
    # A worker that cannot even load what it is sent hands back only the
    # text of its exception, as in ModuleNotFoundError("No module named 'x'").
    wrapped = re.fullmatch(r"\w+\((['\"])(.*)\1\)", text)
    return wrapped.group(2) if wrapped else text


def _connect(address: str):
    try:
        import distributed
    except ImportError:
        raise ClusterUnavailable(f"running on a cluster needs Dask: {CLUSTER_INSTALL}") from None
    _reachable(address)
    try:
        return distributed.Client(address, set_as_default=False, timeout=CONNECT_TIMEOUT)
    except (OSError, TimeoutError) as error:
        raise ClusterUnavailable(f"no Dask scheduler answers at {address}: {error}") from None


def _reachable(address: str) -> None:
    """A port that refuses, or a host name that does not resolve, is said at
    once instead of after Dask's whole connect timeout."""
    protocol, sep, place = address.partition("://")
    if not sep:
        protocol, place = "tcp", address
    if protocol not in ("tcp", "tls", "ws", "wss"):
        return
    host, _, port = place.rpartition(":")
    try:
        with socket.create_connection((host.strip("[]"), int(port)), timeout=CONNECT_SECONDS):
            pass
    except (ValueError, OSError) as error:
        reason = getattr(error, "strerror", None) or str(error) or type(error).__name__
        raise ClusterUnavailable(f"no Dask scheduler answers at {address}: {reason}") from None


def _on_cluster(function, items, count, address) -> Iterator[tuple[int, object]]:
    import distributed

    client = _connect(address)
    in_flight: set = set()
    try:
        workers = max(1, sum(client.nthreads().values()))
        work = batches(items, batch_size(count, workers, _CLUSTER_BATCHES))
        runner = functools.partial(_run_batch, function)
        arrived = distributed.as_completed(loop=client.loop)

        def submit_next() -> None:
            with held_interrupts():  # a batch submitted is a batch in flight
                batch = next(work, None)
                if batch is not None:
                    # pure=False: every batch is its own task, even were two
                    # alike. A batch whose worker dies is run again by the
                    # scheduler, and its results come back once, from the
                    # run that finished.
                    future = client.submit(runner, batch, pure=False)
                    in_flight.add(future)
                    arrived.add(future)

        for _ in range(workers * _CLUSTER_BATCHES[0]):  # as many batches ahead as in flight
            submit_next()
        for future in arrived:
            in_flight.discard(future)
            submit_next()
            yield from future.result()
    finally:
        if in_flight:
            client.cancel(list(in_flight))
        client.close()
