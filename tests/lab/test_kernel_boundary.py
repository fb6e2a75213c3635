"""The chain kernel's edge with the interpreter: a progression whose items
run Python code while it is read, counts past what a long long multiplies,
and memory that runs out on the solving thread, which must come back as
MemoryError and not end the process."""

import os
import subprocess
import sys
import textwrap

import pytest

from sorvane_table.lab.native_chain import kernel

# base_unit, start, floor, target, straight_max, even_max
SMALL = (1.0, 100.0, 50.0, 110.0, 100.0, 1000.0)


def test_a_progression_emptied_while_it_is_read_is_read_as_it_was():
    progression = []

    class Empties:
        def __float__(self):
            progression.clear()
            return 2.0

    progression.extend([Empties(), 2.0, 2.0, 2.0])
    got = kernel().live(*SMALL[:1], progression, *SMALL[1:])
    want = kernel().live(*SMALL[:1], [2.0, 2.0, 2.0, 2.0], *SMALL[1:])
    assert got == want


def test_an_item_whose_float_raises_raises():
    class Raises:
        def __float__(self):
            raise ArithmeticError("no float")

    with pytest.raises(ArithmeticError, match="no float"):
        kernel().live(*SMALL[:1], [2.0, Raises()], *SMALL[1:])


@pytest.mark.parametrize("max_states", [2**61, 2**62, 2**63 - 1])
def test_a_huge_state_limit_is_only_a_limit(max_states):
    got = kernel().live(*SMALL[:1], [2.0], *SMALL[1:], max_states=max_states)
    assert got == kernel().live(*SMALL[:1], [2.0], *SMALL[1:])
    assert got["outcome"] == "solved"


# A span of 2**25 cents: the balance levels alone take a gigabyte.
OUT_OF_MEMORY = textwrap.dedent(
    """
    import resource, sys
    sys.path[:0] = [sys.argv[1]]
    from sorvane_table.lab.native_chain import kernel
    solve = kernel().{call}
    with open("/proc/self/status") as status:
        size = next(int(l.split()[1]) for l in status if l.startswith("VmSize:")) * 1024
    resource.setrlimit(resource.RLIMIT_AS, (size + (256 << 20), resource.RLIM_INFINITY))
    try:
        solve({args})
    except MemoryError:
        print("MemoryError")
    """
)


@pytest.mark.skipif(
    bool(os.environ.get("SORVANE_SANITIZED")), reason="the sanitizers reserve the address space"
)
@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="an address space limit")
@pytest.mark.parametrize(
    "call, args",
    [
        ("live", "0.01, [2.0], 100.0, 50.0, 335594.0, 1e9, 1e9"),
        ("scheme", "0.01, 100.0, 50.0, 335594.0"),
    ],
    ids=["live", "scheme"],
)
def test_memory_run_out_while_solving_is_a_memory_error(call, args):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    script = OUT_OF_MEMORY.format(call=call, args=args)
    done = subprocess.run(
        [sys.executable, "-c", script, root], capture_output=True, text=True, timeout=120
    )
    assert (done.returncode, done.stdout.strip()) == (0, "MemoryError"), done.stderr[-2000:]
