# Signatures of the Plenvik installer, for editors and type checkers.
# Importing the module installs the strategy into the host page beside it.
from os import PathLike

StrPath = str | PathLike[str]

base_path: str
file_path_html: str
file_path_js: str
code1: str
code2: str
code3: str
code4: str

def add_code_after_line(file_path: StrPath, code_to_add: str, target_line: str) -> None:
    """Insert code after the first line that holds target_line."""

def add_code_after_two_lines(file_path: StrPath, code_to_add: str, target_line: str) -> None:
    """Insert code near the first line that holds target_line (second variant)."""

def add_code_after_three_lines(file_path: StrPath, code_to_add: str, target_line: str) -> None:
    """Insert code near the first line that holds target_line (third variant)."""

def delete_blocks_from_html_file(file_path: StrPath, start_markers: list[str]) -> None:
    """Remove the elements that start with one of the markers."""

def delete_blocks_from_js_file(file_path: StrPath, start_markers: list[str]) -> None:
    """Remove the brace blocks that start with one of the markers."""
