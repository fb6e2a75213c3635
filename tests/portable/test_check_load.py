"""The load check that the Windows zip ships, run as a user runs it, on this
platform's build of the two modules."""

import shutil
import subprocess
import sys

from sorvane_table.host.locate import module_file
from support import ROOT

SCRIPT = ROOT / "tools" / "windows" / "check_load.py"
MODULES = [module_file("strategy_engine", "Sorvane"), module_file("strategy_installer", "Plenvik")]


def test_both_modules_load(tmp_path):
    for module in MODULES:
        shutil.copy(module, tmp_path)
    shutil.copy(SCRIPT, tmp_path)
    done = subprocess.run(
        [sys.executable, "check_load.py"], cwd=tmp_path, capture_output=True, text=True, timeout=60
    )
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[1].startswith("Sorvane loads from ") and lines[1].endswith("[37.0, 2.0]")
    assert lines[2].startswith("Plenvik loads (in a scratch folder): ")
    # Plenvik ran in a scratch folder: nothing was added beside the copies.
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(
        [SCRIPT.name, *(m.name for m in MODULES)]
    )


def test_a_missing_module_fails(tmp_path):
    shutil.copy(SCRIPT, tmp_path)
    done = subprocess.run(
        [sys.executable, "check_load.py"], cwd=tmp_path, capture_output=True, text=True, timeout=60
    )
    assert done.returncode == 1 and "FAILED check_sorvane" in done.stderr
    assert "FAILED check_plenvik" in done.stderr
