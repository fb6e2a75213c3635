"""The native platform-checks program (the same one the Windows build runs
under wine): its own checks hold, and what it prints of the rounding and of
the generator's draws is what the interpreter itself computes, and the
snippet texts it fingerprints are the ones the installer binds."""

import math
import random
import subprocess
import sys

import pytest

from support.built import BUILD
from support.plenvik import import_plenvik, json_from_child, place_module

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


def fnv1a(data: bytes) -> int:
    hashed = 14695981039346656037
    for byte in data:
        hashed = ((hashed ^ byte) * 1099511628211) % 2**64
    return hashed


def test_snippets_are_the_installers(lines, tmp_path):
    place_module(tmp_path)
    snippets = json_from_child(
        import_plenvik(
            tmp_path,
            after="import json; print(json.dumps([Plenvik.code1, Plenvik.code2, "
            "Plenvik.code3, Plenvik.code4]))",
        )
    )
    printed = [line for line in lines if line.startswith("snippet ")]
    assert len(printed) == len(snippets) == 4
    for n, (text, line) in enumerate(zip(snippets, printed, strict=True), 1):
        data = text.encode()
        assert line == f"snippet {n}: {len(data)} bytes, {text.count(chr(10))} lines, " + (
            f"fnv1a {fnv1a(data):016x}"
        )
