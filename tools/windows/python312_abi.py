"""What python312.dll exports and what the modules take from it.

The exports are read from CPython 3.12's public headers as the Windows build
sees them: the headers are run through the cross compiler's preprocessor with
the Windows x64 configuration (windows/cpython/pyconfig.h), which keeps only
what Windows has, and every declaration left marked `__declspec(dllimport)` is
an export of the DLL (`PyAPI_FUNC` for a function, `PyAPI_DATA`, which is
`extern __declspec(dllimport)`, for a datum). The names the modules use are
the `__imp_` references left undefined in their object files (nm).

windows/python312.def lists those names, data marked DATA, for dlltool to
make the import library from.
"""

from __future__ import annotations

import re
import subprocess
from pathlib import Path

FUNCTION, DATA = "function", "data"
DLLIMPORT = "@dllimport@"
# __declspec(dllimport) as it stands after preprocessing: MinGW's GCC defines
# __declspec(x) as __attribute__((x)).
_DLLIMPORT = re.compile(r"__declspec\(\s*dllimport\s*\)|__attribute__\(\(\s*dllimport\s*\)\)")
_IDENT = re.compile(r"[A-Za-z_]\w*")


def _without_attributes(text: str) -> str:
    """The declaration without its __attribute__((...)) parts."""
    out, at = [], 0
    while (start := text.find("__attribute__", at)) >= 0:
        out.append(text[at:start])
        depth, k = 0, text.index("(", start)
        while True:
            depth += {"(": 1, ")": -1}.get(text[k], 0)
            k += 1
            if depth == 0:
                break
        at = k
    out.append(text[at:])
    return "".join(out)


def declared_exports(preprocessed: str) -> dict[str, str]:
    """Name -> FUNCTION or DATA of every dllimport declaration in the text."""
    text = "\n".join(line for line in preprocessed.splitlines() if not line.startswith("#"))
    text = _DLLIMPORT.sub(DLLIMPORT, text)
    exports: dict[str, str] = {}
    at = 0
    while (start := text.find(DLLIMPORT, at)) >= 0:
        end = text.index(";", start)
        at = end
        kind = DATA if text[:start].rstrip().endswith("extern") else FUNCTION
        decl = _without_attributes(text[start + len(DLLIMPORT) : end])
        if kind == FUNCTION:
            names = _IDENT.findall(decl[: decl.index("(")])
        elif "(*" in decl:  # a pointer to a function: int (*PyOS_InputHook)(void)
            names = _IDENT.findall(decl[decl.index("(*") + 2 :])[:1]
        else:
            names = _IDENT.findall(re.sub(r"\[[^\]]*\]", "", decl))
        exports[names[-1]] = kind
    return exports


# Public headers that are not for every module: py_curses.h needs curses.
_NOT_SCANNED = {"py_curses.h"}


def header_exports(compiler: str, include: Path) -> dict[str, str]:
    """The exports of python312.dll that the public headers in `include`
    declare: Python.h and the headers a module includes beside it
    (frameobject.h, structmember.h, datetime.h, ...)."""
    headers = ["Python.h"] + sorted(
        p.name for p in include.glob("*.h") if p.name not in _NOT_SCANNED | {"Python.h"}
    )
    preprocessed = subprocess.run(
        [compiler, "-E", "-x", "c", "-I", str(include), "-"],
        input="".join(f"#include <{h}>\n" for h in headers),
        capture_output=True,
        text=True,
        check=True,
    ).stdout
    return declared_exports(preprocessed)


def used_names(nm: str, objects: list[Path]) -> tuple[set[str], set[str]]:
    """The names the objects import through `__imp_`, and the interpreter's
    names (Py... or _Py...) they reference without it, which no import
    library could satisfy."""
    listing = subprocess.run(
        [nm, "--undefined-only", "--format=just-symbols", *map(str, objects)],
        capture_output=True,
        text=True,
        check=True,
    ).stdout
    imported, direct = set(), set()
    for symbol in listing.split():
        if symbol.startswith("__imp_"):
            imported.add(symbol.removeprefix("__imp_"))
        elif re.match(r"_?Py[A-Z_]", symbol):
            direct.add(symbol)
    return imported, direct


def read_def(path: Path) -> dict[str, str]:
    """Name -> FUNCTION or DATA of a module-definition file's EXPORTS."""
    names: dict[str, str] = {}
    in_exports = False
    for raw in path.read_text().splitlines():
        line = raw.split(";", 1)[0].strip()
        if not line:
            continue
        if line == "EXPORTS":
            in_exports = True
        elif in_exports:
            words = line.split()
            names[words[0]] = DATA if words[1:] == ["DATA"] else FUNCTION
    return names


DEF_HEADER = """\
; The functions and data of python312.dll (CPython 3.12, 64-bit Windows) that
; the Sorvane and Plenvik modules use: the import library the Windows build
; links against is made from this list by dlltool (windows/cross_python.cmake).
;
; Each name is one the modules' objects import (nm: their undefined __imp_
; symbols), checked against the exports that CPython 3.12's public headers
; declare for Windows (PyAPI_FUNC, PyAPI_DATA; tools/windows/python312_abi.py).
; Written by `tools/windows/check_build.py BUILD --write-def`; the check
; without --write-def fails when the list and the objects disagree.
LIBRARY python312.dll
EXPORTS
"""


def write_def(path: Path, names: dict[str, str]) -> None:
    lines = [f"    {n}{' DATA' if names[n] == DATA else ''}\n" for n in sorted(names)]
    path.write_text(DEF_HEADER + "".join(lines))
