"""The settings: `process_sorvane_data` on any dict the bytes make (the
progression field most often), `read_data_from_file` on any file content,
and both on progressions drawn as users write them, each checked against
the answer it is owed.

Input: [mode][...]: mode % 4 is 0 for the rest as the saved file, 1 for a
form made from the rest, 2 or 3 for the rest as the seed of a few drawn
progressions."""

from __future__ import annotations

import json
import os
import random
import tempfile

import atheris

from fuzz import progressions
from fuzz.support import Finding, check_exception, import_engine, number, value

Sorvane = import_engine()
FOLDER = tempfile.mkdtemp(prefix="fuzz-settings-")
FORM = os.path.join(FOLDER, "form_data.txt")
# Drawn progressions per input: the parser is fast next to the fuzzer's own
# work for an input, so each input tries several.
DRAWS = 8


def form(fdp: atheris.FuzzedDataProvider) -> dict:
    data = {}
    if fdp.ConsumeIntInRange(0, 3):
        field = fdp.ConsumeIntInRange(0, 3)
        if field == 0:
            data["sorvane_progression"] = fdp.ConsumeUnicodeNoSurrogates(48)
        elif field == 1:  # a progression as a list of numbers of any type
            data["sorvane_progression"] = [number(fdp) for _ in range(fdp.ConsumeIntInRange(0, 5))]
        else:
            data["sorvane_progression"] = value(fdp)
    for _ in range(fdp.ConsumeIntInRange(0, 2)):
        data[fdp.ConsumeUnicodeNoSurrogates(8)] = value(fdp)
    return data


def check_progression(result: object) -> None:
    if type(result) is not list or not all(type(x) is float for x in result) or not result:
        raise Finding(f"process_sorvane_data answered {result!r}, not a list of floats")


def check_drawn(drawn: progressions.Drawn, rng: random.Random) -> None:
    data: dict = {"sorvane_progression": drawn.written}
    if rng.random() < 0.2:
        data["sorvane_base_unit"] = 1
    if drawn.json_safe and rng.random() < 0.25:  # saved by the host, read back
        with open(FORM, "w") as f:
            json.dump(data, f)
        data = Sorvane.read_data_from_file(FORM)
    result = Sorvane.process_sorvane_data(data)
    check_progression(result)
    if result != drawn.expected:
        raise Finding(f"{drawn.written!r} gave {result!r}, not {drawn.expected!r}")


def test_one_input(data: bytes) -> None:
    if not data:
        return
    mode = data[0] % 4
    if mode >= 2:
        rng = random.Random(data[1:])
        for _ in range(DRAWS):
            check_drawn(progressions.draw(rng), rng)
        return
    if mode == 1:
        fdp = atheris.FuzzedDataProvider(data[1:])
        try:
            check_progression(Sorvane.process_sorvane_data(form(fdp)))
        except Finding:
            raise
        except Exception as exc:
            check_exception(exc)
        return
    with open(FORM, "wb") as f:
        f.write(data[1:])
    try:
        read = Sorvane.read_data_from_file(FORM)
    except Exception as exc:
        check_exception(exc)
        return
    try:
        check_progression(Sorvane.process_sorvane_data(read))
    except Finding:
        raise
    except Exception as exc:
        check_exception(exc)
