"""A host that does nothing but answer: it hands the engine, call after call,
the answers that the simulated table gave in a recorded run, so that the
engine does exactly the work it did at the table while the host costs only a
function call."""

import types

# Every host call the engine makes on Corvello; the replay answers each one.
from support.fake_host import CORVELLO_OPERATIONS as CALLS


def recording(host, answers: list):
    """A host module that asks `host` and notes every answer in `answers`."""
    module = types.ModuleType("Corvello")

    def noting(ask):
        def call(*args, **kwargs):
            answer = ask(*args, **kwargs)
            answers.append(answer)
            return answer

        return call

    for name in CALLS:
        setattr(module, name, noting(getattr(host, name)))
    return module


def replaying(answers: list, records: list):
    """A host module that gives back `answers` in turn, whatever it is asked,
    and keeps in `records` the run records the engine saves."""
    module = types.ModuleType("Corvello")
    next_answer = iter(answers).__next__
    for name in CALLS:
        setattr(module, name, lambda *args, **kwargs: next_answer())  # from_addr by name

    def save_data(record):
        records.append(list(record))
        return next_answer()

    module.save_data = save_data
    return module


class SilentGraph:
    """A live statistics window that shows nothing."""

    def __init__(self, *args):
        pass

    def update_graph(self, label, spins, balances, stake):
        pass

    def keep_alive(self):
        pass

    def run(self):
        pass


def silent_graph_module():
    module = types.ModuleType("Live_Graph")
    module.LiveGraph = SilentGraph
    return module
