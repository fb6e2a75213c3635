"""The installer's insertion and removal functions on any file content,
anchor, code and markers, in a temporary folder of the target's own. Beyond
crashes, a finding is a file left beside the page (a temporary file, a
file written somewhere else) or a page changed by a call that failed.

Input: [function][path and marker kinds][n][anchor or markers: n bytes][m][code: m
bytes][the file's content]; markers are the lines of their bytes."""

from __future__ import annotations

import contextlib
import io
import os
import pathlib
import shutil
import sys
import tempfile

from fuzz.support import INSTALLER_DIR, Finding, check_exception

FOLDER = tempfile.mkdtemp(prefix="fuzz-installer-")
MODULE_FOLDER = os.path.join(FOLDER, "module")
PAGE_FOLDER = os.path.join(FOLDER, "page")
PAGE = os.path.join(PAGE_FOLDER, "page.html")

# Importing the module runs the installer beside the module file: a copy
# of it in a folder of its own finds no host page there and changes nothing.
os.makedirs(MODULE_FOLDER)
(built,) = [n for n in os.listdir(INSTALLER_DIR) if n.startswith("Plenvik") and n.endswith(".so")]
shutil.copy(os.path.join(INSTALLER_DIR, built), MODULE_FOLDER)
sys.path.insert(0, MODULE_FOLDER)
with contextlib.redirect_stdout(io.StringIO()):
    import Plenvik
sys.path.remove(MODULE_FOLDER)

FUNCTIONS = [
    "add_code_after_line",
    "add_code_after_two_lines",
    "add_code_after_three_lines",
    "delete_blocks_from_html_file",
    "delete_blocks_from_js_file",
]


class Shifting:
    """A path object that names the page first and another file after."""

    def __init__(self) -> None:
        self.answers = [PAGE, os.path.join(PAGE_FOLDER, "elsewhere.html")]

    def __fspath__(self) -> str:
        return self.answers.pop(0) if len(self.answers) > 1 else self.answers[0]


LINK = os.path.join(PAGE_FOLDER, "link.html")


def page_path(kind: int) -> object:
    """The page as str, Path, bytes, a shifting path object, through a
    symbolic link, or a folder in its place."""
    kind %= 6
    if kind == 4:
        os.symlink("page.html", LINK)
        return LINK
    if kind == 5:
        return PAGE_FOLDER
    return [PAGE, pathlib.Path(PAGE), os.fsencode(PAGE), Shifting()][kind]


def markers(text: str, kind: int) -> object:
    """The lines of the text, the text itself (a string is iterable too), or
    a list with a marker that is not text."""
    return [text.split("\n"), text, [text, 5]][kind % 3]


def take(data: bytes, at: int) -> tuple[bytes, int]:
    n = data[at] if at < len(data) else 0
    return data[at + 1 : at + 1 + n], at + 1 + n


def test_one_input(data: bytes) -> None:
    if len(data) < 2:
        return
    name = FUNCTIONS[data[0] % len(FUNCTIONS)]
    odd_code = data[0] // len(FUNCTIONS) % 4  # 0: the code as text, else 5, None, a list
    first, at = take(data, 2)
    code_bytes, at = take(data, at)
    content = data[at:]
    os.makedirs(PAGE_FOLDER, exist_ok=True)
    with open(PAGE, "wb") as f:
        f.write(content)
    text = first.decode("utf-8", "replace")
    code: object = [code_bytes.decode("utf-8", "replace"), 5, None, ["x\n"]][odd_code]
    args = (code, text) if name.startswith("add_") else (markers(text, data[1] // 6),)
    path = page_path(data[1])
    printed = io.StringIO()
    failed = False
    try:
        with contextlib.redirect_stdout(printed):
            getattr(Plenvik, name)(path, *args)
    except Exception as exc:
        check_exception(exc)
        failed = True
    failed = failed or printed.getvalue().startswith("An error occurred")
    try:
        left = [n for n in sorted(os.listdir(PAGE_FOLDER)) if n != "link.html"]
        if left != ["page.html"] or (path == LINK and not os.path.islink(LINK)):
            raise Finding(f"{name} left {left} in the folder")
        if failed and pathlib.Path(PAGE).read_bytes() != content:
            raise Finding(f"{name} failed ({printed.getvalue()!r}) and changed the page")
    finally:
        shutil.rmtree(PAGE_FOLDER)
