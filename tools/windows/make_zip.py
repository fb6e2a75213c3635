"""The Windows x64 package of the plug-in for the host: a zip of both modules
and a short text on where they go and how to check that they load.

    python tools/windows/make_zip.py build-3.12-windows dist

writes dist/sorvane-plugin-<version>-win_amd64.zip. The zip is the same byte
for byte for the same DLLs (fixed times and order).
"""

from __future__ import annotations

import argparse
import re
import sys
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
MODULES = {
    "Sorvane": "strategy_engine/Sorvane.cp312-win_amd64.pyd",
    "Plenvik": "strategy_installer/Plenvik.cp312-win_amd64.pyd",
}
STAMP = (2024, 1, 1, 0, 0, 0)

README = """\
Sorvane plug-in {version} for the roulette-automation host (CPython 3.12, 64-bit Windows)

Sorvane.cp312-win_amd64.pyd   the strategy engine, imported by the host as `Sorvane`
Plenvik.cp312-win_amd64.pyd   the installer, imported by the host as `Plenvik`

Where they go: into the folder from which the host imports its strategy
modules (a folder on the host's sys.path; for a frozen host, the folder it
unpacks its files into, sys._MEIPASS). The name ending .cp312-win_amd64.pyd is
one CPython 3.12 on 64-bit Windows imports as `Sorvane` and `Plenvik`, and no
other interpreter version or architecture picks it up. Both need only
python312.dll and Windows' own DLLs (kernel32.dll, msvcrt.dll).

Importing Plenvik installs the strategy: it edits the host's index.html and
scripts.js in place, in sys._MEIPASS for a frozen host, else in Plenvik's own
folder. Keep a copy of both files first.

To check that both load, run check_load.py (in this zip) with the host's
interpreter, from the folder that holds the two files:

    python check_load.py

It imports Sorvane with stand-ins for the host's Corvello and Live_Graph
modules and reads a progression with it, and imports a copy of Plenvik in a
scratch folder (so that the host's files stay as they are); it prints one line
for each and ends with exit status 0 when both load.

These DLLs were cross-built with MinGW-w64 and checked without Windows (their
exports and imports, and the code they share run under wine); they have not
been loaded into a Windows CPython before this release.
"""


def version() -> str:
    text = (ROOT / "sorvane_table" / "__init__.py").read_text()
    found = re.search(r'^__version__ = "([^"]+)"', text, re.M)
    if not found:
        raise SystemExit("make_zip: no __version__ in sorvane_table/__init__.py")
    return found.group(1)


def _add(archive: zipfile.ZipFile, name: str, data: bytes) -> None:
    info = zipfile.ZipInfo(name, STAMP)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    archive.writestr(info, data)


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", type=Path, help="the Windows build folder")
    parser.add_argument("dist", type=Path, help="the folder to write the zip into")
    args = parser.parse_args(argv)
    files = {name: args.build / path for name, path in MODULES.items()}
    missing = [str(p) for p in files.values() if not p.is_file()]
    if missing:
        print(f"make_zip: not built: {', '.join(missing)}", file=sys.stderr)
        return 2
    args.dist.mkdir(parents=True, exist_ok=True)
    target = args.dist / f"sorvane-plugin-{version()}-win_amd64.zip"
    with zipfile.ZipFile(target, "w") as archive:
        for path in files.values():
            _add(archive, path.name, path.read_bytes())
        _add(archive, "check_load.py", (ROOT / "tools" / "windows" / "check_load.py").read_bytes())
        text = README.format(version=version()).replace("\n", "\r\n")
        _add(archive, "README.txt", text.encode("utf-8"))
    print(f"wrote {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
