"""Checks that the plug-in's two modules load into this interpreter (the
host's CPython 3.12 on 64-bit Windows), without touching the host's files.

    python check_load.py [FOLDER]

FOLDER holds Sorvane.cp312-win_amd64.pyd and Plenvik.cp312-win_amd64.pyd (by
default the folder of this script; the same check runs on another platform
with the names its interpreter gives extension modules). Sorvane is imported with stand-ins for the
host's Corvello and Live_Graph modules and asked to read a progression;
Plenvik, whose import edits the index.html and scripts.js beside it, is copied
into a scratch folder and imported there, in a child interpreter. Prints one
line per module; exit status 0 when both load, 1 otherwise.
"""

import importlib.machinery
import importlib.util
import shutil
import subprocess
import sys
import tempfile
import types
from pathlib import Path

# The interpreter's own first suffix of extension modules: .cp312-win_amd64.pyd
# for CPython 3.12 on 64-bit Windows (the names in the zip).
SUFFIX = importlib.machinery.EXTENSION_SUFFIXES[0]


def check_sorvane(folder: Path) -> str:
    for host_module in ("Corvello", "Live_Graph"):
        sys.modules.setdefault(host_module, types.ModuleType(host_module))
    spec = importlib.util.spec_from_file_location("Sorvane", folder / ("Sorvane" + SUFFIX))
    if spec is None or spec.loader is None:
        raise ImportError("no Sorvane module in " + str(folder))
    module = importlib.util.module_from_spec(spec)
    sys.modules["Sorvane"] = module
    spec.loader.exec_module(module)
    progression = module.process_sorvane_data({"sorvane_progression": "37, 2"})
    if progression != [37.0, 2.0]:
        raise AssertionError(f"process_sorvane_data gave {progression!r}")
    return f"Sorvane loads from {module.__file__}: progression '37, 2' reads as {progression}"


def check_plenvik(folder: Path) -> str:
    with tempfile.TemporaryDirectory() as scratch:
        shutil.copy(folder / ("Plenvik" + SUFFIX), scratch)
        done = subprocess.run(
            [sys.executable, "-c", "import Plenvik; print(Plenvik.__file__)"],
            cwd=scratch,
            capture_output=True,
            text=True,
        )
    if done.returncode != 0:
        raise ImportError(done.stderr.strip())
    return f"Plenvik loads (in a scratch folder): {done.stdout.strip().splitlines()[-1]}"


def main() -> int:
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent).resolve()
    print(f"Python {sys.version.split()[0]} on {sys.platform}, {sys.executable}")
    failed = False
    for check in (check_sorvane, check_plenvik):
        try:
            print(check(folder))
        except Exception as error:  # every failure is reported, then the next check runs
            print(f"FAILED {check.__name__}: {error!r}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
