"""The `install-ui` command: a copy of the stand-in host page, with the
strategy installed into it by the built installer module."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
from pathlib import Path

from ..base.errors import InstallError
from . import inputs

HELP = "install the strategy into a copy of the host page"
DESCRIPTION = "Copy the stand-in host page into FOLDER and run the installer there."
HOST_UI = Path(__file__).resolve().parent.parent / "host_ui"  # installed with the package
PAGE_FILES = ("index.html", "scripts.js")


def add_arguments(p) -> None:
    p.add_argument(
        "folder",
        type=inputs.folder,
        metavar="FOLDER",
        help="where to put the host page (relative to the current folder)",
    )
    p.add_argument("--force", action="store_true", help="overwrite a host page already in FOLDER")


def main(args, say=print) -> int:
    from ..host.locate import module_file

    target = Path(args.folder)
    if not (HOST_UI / "index.html").is_file():
        raise InstallError(f"the stand-in host page is missing: {HOST_UI / 'index.html'}")
    installer = module_file("strategy_installer", "Plenvik")
    existing = [name for name in PAGE_FILES if (target / name).exists()]
    if existing and not args.force:
        raise InstallError(
            f"{target} already holds {', '.join(existing)}; "
            "choose another folder or give --force to start from a fresh copy"
        )
    try:
        target.mkdir(parents=True, exist_ok=True)
        shutil.copytree(HOST_UI, target, dirs_exist_ok=True)
        copied = target / installer.name
        shutil.copy2(installer, copied)
    except OSError as exc:
        raise InstallError(f"cannot write to {target}: {exc.strerror or exc}") from None
    try:
        proc = _run_installer(target)
    finally:
        copied.unlink(missing_ok=True)
    for line in proc.stdout.splitlines():
        say(f"  installer: {line}")
    if proc.returncode != 0:
        raise InstallError("the installer failed:\n" + proc.stderr.strip())
    say(f"Installed Sorvane into the host page in {target}")
    say(
        f"Open {(target / 'index.html').resolve()} in a browser and choose Sorvane "
        "in the strategy menu."
    )
    return 0


def _run_installer(folder: Path) -> subprocess.CompletedProcess:
    """Import Plenvik from its copy in `folder`, in a fresh interpreter, so
    that it installs into the page and script next to it."""
    env = dict(os.environ)
    env["PYTHONPATH"] = str(folder.resolve())
    return subprocess.run(
        [sys.executable, "-c", "import Plenvik"],
        cwd=folder,
        env=env,
        capture_output=True,
        text=True,
    )
