"""Functions that the worker tests send to other processes: importable by
name, as every function given to the workers must be."""

import os
import time


def slow_square(value):
    """value squared, later for some values than for others, so that the
    results come back out of order."""
    time.sleep((value * 7 % 5) / 500)
    return value * value


def square_or_die(item):
    """(marker, value): the process running it dies the first time it meets
    value 3 (noted in the file `marker`); else value squared."""
    marker, value = item
    if value == 3 and not os.path.exists(marker):
        with open(marker, "w") as note:
            note.write(str(os.getpid()))
        os._exit(1)
    return value * value


def note_and_wait(item):
    """(folder, value): notes the worker's process id in the folder, then
    takes its time."""
    folder, value = item
    with open(os.path.join(folder, f"{os.getpid()}.pid"), "w"):
        pass
    time.sleep(0.05)
    return value


def pid_of(value):
    """The process id of the worker that took the value, after a pause long
    enough for every worker of a pool to get some of the items."""
    time.sleep(0.01)
    return os.getpid()


def fail_on_five(value):
    if value == 5:
        raise ArithmeticError("five")
    return value
