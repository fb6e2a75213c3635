"""The settings: `process_sorvane_data` on any dict the bytes make (the
progression field most often), `read_data_from_file` on any file content."""

from __future__ import annotations

import os
import tempfile

import atheris

from fuzz.support import Finding, check_exception, import_engine, number, value

Sorvane = import_engine()
FOLDER = tempfile.mkdtemp(prefix="fuzz-settings-")
FORM = os.path.join(FOLDER, "form_data.txt")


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


def test_one_input(data: bytes) -> None:
    # The first byte chooses: a dict made from the bytes, or the rest of the
    # bytes as the saved file (the seeds are such files).
    if not data:
        return
    if data[0] % 2:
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
