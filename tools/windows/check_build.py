"""Checks of the Windows build of the modules, as the host would meet them.

    python tools/windows/check_build.py build-3.12-windows
    python tools/windows/check_build.py build-3.12-windows --write-def

For each of Sorvane.cp312-win_amd64.pyd and Plenvik.cp312-win_amd64.pyd: it is
a 64-bit (PE32+, x86-64) DLL; it exports its PyInit_ function and nothing
else; it imports from python312.dll, Windows' own DLLs and the C runtime only
(no DLL of MinGW's, which the host does not have); and every name it imports
from python312.dll is one that CPython 3.12 exports (python312_abi.py). Also:
windows/python312.def lists exactly the names the modules' objects import.

--write-def writes that list anew from the objects instead (after a change of
code that uses another API function), still refusing a name CPython 3.12 does
not export.

Exit status: 0 when every check holds, 1 when one fails (each failure on a
line of its own on stderr), 2 for a build folder that is not a Windows build.
"""

from __future__ import annotations

import argparse
import json
import re
import subprocess
import sys
from pathlib import Path

import pe_file
import python312_abi as abi

ROOT = Path(__file__).resolve().parents[2]
DEF_FILE = ROOT / "windows" / "python312.def"
MODULES = {"Sorvane": "strategy_engine", "Plenvik": "strategy_installer"}
SUFFIX = ".cp312-win_amd64.pyd"
INTERPRETER_DLL = "python312.dll"
# Windows' own DLLs the modules may import: the kernel and the C runtimes
# (msvcrt.dll, which MinGW's GCC uses, and the UCRT's parts, which MSVC uses).
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ucrtbase.dll", "vcruntime140.dll"}
SYSTEM_PATTERN = re.compile(r"api-ms-win-(crt|core)-[a-z0-9-]+\.dll")
MINGW_DLLS = re.compile(r"lib(stdc\+\+|gcc_s|winpthread|ssp|gomp|quadmath)[-\w]*\.dll")


def dll_faults(pe: pe_file.PEFile, module: str, exported: dict[str, str]) -> list[str]:
    """What is wrong with `pe` as the Windows build of extension `module`."""
    faults = []
    if pe.machine != pe_file.MACHINE_AMD64:
        faults.append(f"machine {pe.machine:#x}, not x86-64 ({pe_file.MACHINE_AMD64:#x})")
    if pe.optional_magic != pe_file.PE32_PLUS:
        faults.append(f"optional header {pe.optional_magic:#x}, not PE32+")
    if not pe.is_dll:
        faults.append("not a DLL")
    if pe.exports != [f"PyInit_{module}"]:
        faults.append(f"exports {pe.exports}, not just PyInit_{module}")
    for dll, names in pe.imports.items():
        low = dll.lower()
        if low == INTERPRETER_DLL:
            faults += [
                f"imports {n}, which {dll} does not export" for n in names if n not in exported
            ]
        elif MINGW_DLLS.fullmatch(low):
            faults.append(f"imports {dll}, MinGW's run-time DLL (link it statically)")
        elif low not in SYSTEM_DLLS and not SYSTEM_PATTERN.fullmatch(low):
            faults.append(f"imports {dll}, which is neither the interpreter's nor Windows' own")
    if INTERPRETER_DLL not in {d.lower() for d in pe.imports}:
        faults.append(f"imports nothing from {INTERPRETER_DLL}")
    return faults


def build_tools(build: Path) -> dict[str, str]:
    """The compiler, nm and headers of a Windows build (windows/cross_python.cmake)."""
    return dict(json.loads((build / "windows-build.json").read_text()))


def objdump_view(objdump: str, path: Path) -> tuple[list[str], list[str]]:
    """The exported names and the imported DLLs as `objdump -p` shows them."""
    text = subprocess.run(
        [objdump, "-p", str(path)], capture_output=True, text=True, check=True
    ).stdout
    dlls = re.findall(r"^\s*DLL Name: (\S+)$", text, re.M)
    table = text.split("[Ordinal/Name Pointer] Table", 1)
    exports = (
        re.findall(r"^\s*\[\s*\d+\] (\S+)$", table[1].split("\n\n", 1)[0], re.M)
        if len(table) > 1
        else []
    )
    return exports, dlls


def objects(build: Path) -> list[Path]:
    dirs = [build / "CMakeFiles" / "capi.dir"]
    dirs += [build / folder / "CMakeFiles" / f"{m}.dir" for m, folder in MODULES.items()]
    return sorted(p for d in dirs for p in d.rglob("*.obj"))


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", type=Path, help="the Windows build folder")
    parser.add_argument("--write-def", action="store_true", help="write windows/python312.def")
    args = parser.parse_args(argv)
    build: Path = args.build
    try:
        tools = build_tools(build)
    except OSError:
        print(f"check_build: {build} is not a configured Windows build", file=sys.stderr)
        return 2
    exported = abi.header_exports(tools["cxx"], Path(tools["include"]))
    used, direct = abi.used_names(tools["nm"], objects(build))
    faults = [f"objects: {n} referenced without dllimport" for n in sorted(direct)]
    faults += [
        f"objects: {n} is not exported by python312.dll" for n in sorted(used - set(exported))
    ]
    if args.write_def:
        if faults:
            print("\n".join(faults), file=sys.stderr)
            return 1
        abi.write_def(DEF_FILE, {n: exported[n] for n in used})
        print(f"wrote {DEF_FILE.relative_to(ROOT)}: {len(used)} names")
        return 0
    listed = abi.read_def(DEF_FILE)
    faults += [f"python312.def: {n} is used but not listed" for n in sorted(used - set(listed))]
    faults += [f"python312.def: {n} is listed but not used" for n in sorted(set(listed) - used)]
    faults += [
        f"python312.def: {n} is marked {kind}, python312.dll has it as {exported[n]}"
        for n, kind in sorted(listed.items())
        if n in exported and exported[n] != kind
    ]
    listed_note = "" if faults else ", all listed in windows/python312.def"
    print(
        f"python312.dll: {len(exported)} exports declared by the 3.12 headers; "
        f"the modules use {len(used)}{listed_note}"
    )
    for module, folder in MODULES.items():
        path = build / folder / (module + SUFFIX)
        try:
            pe = pe_file.read(path)
        except (OSError, pe_file.NotPE) as error:
            faults.append(f"{path.name}: {error}")
            continue
        found = dll_faults(pe, module, exported)
        # The same file through binutils' reader: both must see the same.
        if objdump_view(tools["objdump"], path) != (pe.exports, list(pe.imports)):
            found.append(
                f"objdump -p sees other exports or DLLs: {objdump_view(tools['objdump'], path)}"
            )
        faults += [f"{path.name}: {f}" for f in found]
        if not found:
            dlls = ", ".join(f"{d} ({len(n)})" for d, n in pe.imports.items())
            print(f"{path.name}: PE32+ x86-64 DLL, exports {pe.exports[0]}, imports {dlls}")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
