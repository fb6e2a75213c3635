"""Helpers for tests of the Plenvik installer. Importing Plenvik runs the
installer on the folder of the module file, so every test that imports it gets
a copy of the built module in a folder of its own, with or without a copy of
the stand-in host page, and imports it in a child interpreter."""

import importlib.util
import json
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

from sorvane_table.commands.install_ui import HOST_UI  # the page the tool installs
from support.built import INSTALLER_DIR

HOST_FILES = ("index.html", "scripts.js", "styles.css")


def built_module() -> pathlib.Path:
    found = sorted(INSTALLER_DIR.glob("Plenvik*.so")) + sorted(INSTALLER_DIR.glob("Plenvik*.pyd"))
    if len(found) != 1:
        raise RuntimeError(f"expected one built Plenvik module in {INSTALLER_DIR}, found {found}")
    return found[0]


def place_module(folder: pathlib.Path) -> pathlib.Path:
    """Copies the built module into `folder`; returns the copy's path."""
    folder.mkdir(parents=True, exist_ok=True)
    return pathlib.Path(shutil.copy2(built_module(), folder))


def import_copy(path: pathlib.Path):
    """Imports the module file at `path` in this process, as `Plenvik`, the
    way an import finds it beside the host's files."""
    spec = importlib.util.spec_from_file_location("Plenvik", path)
    assert spec is not None and spec.loader is not None
    module = importlib.util.module_from_spec(spec)
    sys.modules["Plenvik"] = module
    try:
        spec.loader.exec_module(module)
    except BaseException:
        del sys.modules["Plenvik"]
        raise
    return module


def place_host_ui(folder: pathlib.Path) -> pathlib.Path:
    """Copies the stand-in host page, script and styles into `folder`."""
    folder.mkdir(parents=True, exist_ok=True)
    for name in HOST_FILES:
        shutil.copy2(HOST_UI / name, folder / name)
    return folder


def host_folder(folder: pathlib.Path) -> pathlib.Path:
    """A host folder as the installer finds it: the module beside the page."""
    place_module(folder)
    return place_host_ui(folder)


def child_env(folder: pathlib.Path, **extra: str) -> dict:
    """The current environment (sanitizer settings included) with only
    `folder` on the module path."""
    env = dict(os.environ)
    env["PYTHONPATH"] = str(folder)
    env.update(extra)
    return env


def run_python(folder: pathlib.Path, code: str, *, args=(), argv=(), env_extra=None, timeout=120):
    """Runs `code` in a child interpreter started in `folder`, with the
    interpreter options `args` and the program arguments `argv`."""
    return subprocess.run(
        [sys.executable, *args, "-c", code, *argv],
        cwd=folder,
        env=child_env(folder, **(env_extra or {})),
        capture_output=True,
        text=True,
        timeout=timeout,
    )


def import_plenvik(folder: pathlib.Path, before: str = "", after: str = "", **kwargs):
    """Imports Plenvik in a child started in `folder`; fails on a crash."""
    result = run_python(folder, f"{before}\nimport Plenvik\n{after}", **kwargs)
    assert result.returncode == 0, result.stderr
    return result


def json_from_child(result) -> object:
    """The last line of the child's standard output, read as JSON."""
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout.strip().splitlines()[-1])


def snapshot(folder: pathlib.Path) -> dict:
    """Every file of `folder` by name with its bytes."""
    return {p.name: p.read_bytes() for p in sorted(folder.iterdir()) if p.is_file()}


def on_disk(text: str) -> bytes:
    """What a text-mode write of `text` leaves in the file on this platform."""
    return text.replace("\n", os.linesep).encode()


def raised_by(action, kind=BaseException) -> BaseException:
    """The exception of type `kind` that `action` raises in the interpreter."""
    with pytest.raises(kind) as caught:
        action()
    return caught.value
