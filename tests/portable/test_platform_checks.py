"""The native platform-checks program (the same one the Windows build runs
under wine): its own checks hold, and what it prints of the rounding and of
the generator's draws is what the interpreter itself computes."""

import math
import random
import subprocess
import sys

import pytest

from support.built import BUILD

PROGRAM = (
    BUILD / "tests" / "portable" / ("platform_checks" + (".exe" if sys.platform == "win32" else ""))
)


@pytest.fixture(scope="module")
def lines() -> list[str]:
    done = subprocess.run([str(PROGRAM)], capture_output=True, text=True, timeout=30)
    assert done.returncode == 0, done.stderr
    return done.stdout.splitlines()


def test_its_own_checks_hold(lines):
    *_, last = lines
    passed = int(last.removeprefix("platform checks: ").split()[0])
    assert last == f"platform checks: {passed} passed, 0 failed" and passed >= 30


def test_rounding_is_the_interpreters(lines):
    rounded = [line.split()[1:] for line in lines if line.startswith("round2 ")]
    assert len(rounded) >= 15
    for x, r in rounded:
        expected = round(float(x), 2)
        assert float(r) == expected and math.copysign(1, float(r)) == math.copysign(1, expected), x


def seeded_5489() -> list[int]:
    """MT19937's reference seeding with 5489, as the program seeds it."""
    words = [5489]
    for k in range(1, 624):
        words.append((1812433253 * (words[-1] ^ (words[-1] >> 30)) + k) & 0xFFFFFFFF)
    return words


def test_draws_are_the_interpreters(lines):
    generator = random.Random()
    generator.setstate((3, (*seeded_5489(), 624), None))
    (drawn,) = [line.split()[2:] for line in lines if line.startswith("pockets 5489 ")]
    assert [int(p) for p in drawn] == [generator.randint(0, 36) for _ in drawn]
    (index,) = [line.split()[-1] for line in lines if line.startswith("pockets state index ")]
    assert int(index) == generator.getstate()[1][624]
