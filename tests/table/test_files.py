"""Files written in one step: a write that does not complete leaves the old
file as it was and no temporary file next to it."""

import os

import pytest

from sorvane_table.base import files
from sorvane_table.base.files import write_atomic


def test_text_or_bytes_replace_the_file(tmp_path):
    path = tmp_path / "page.html"
    write_atomic(path, "old\n")
    write_atomic(path, b"new\r\n")
    assert path.read_bytes() == b"new\r\n"
    write_atomic(path, "spin,balance\r\n0,100\r\n", newline="")
    assert path.read_bytes() == b"spin,balance\r\n0,100\r\n"
    assert os.listdir(tmp_path) == ["page.html"]


def test_an_interrupted_write_leaves_the_old_file_and_no_temporary_one(tmp_path, monkeypatch):
    path = tmp_path / "run.csv"
    path.write_text("old")

    def interrupted(src, dst):
        raise KeyboardInterrupt

    monkeypatch.setattr(files.os, "replace", interrupted)
    with pytest.raises(KeyboardInterrupt):
        write_atomic(path, "new")
    assert path.read_text() == "old"
    assert os.listdir(tmp_path) == ["run.csv"]
