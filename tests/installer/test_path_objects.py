"""A path object is asked for its path once per call: the file checked, read
and replaced is the one it first named, even when it answers differently
each time, and a write that fails leaves no file behind anywhere."""

import os

import pytest

FUNCTIONS = {
    "add_code_after_line": ("\nT\n", "anchor"),
    "add_code_after_two_lines": ("T\n", "anchor"),
    "add_code_after_three_lines": ("T\n", "anchor"),
    "delete_blocks_from_html_file": (["B"],),
    "delete_blocks_from_js_file": (["B"],),
}
INSERTIONS = [name for name in FUNCTIONS if name.startswith("add_")]
ORIGINAL = "anchor\nB\nC\nD\nE\n"


class Shifting:
    """A path object naming each of `paths` in turn, the last one for ever."""

    def __init__(self, *paths):
        self.paths = [str(p) for p in paths]
        self.calls = 0

    def __fspath__(self):
        self.calls += 1
        return self.paths[min(self.calls, len(self.paths)) - 1]


@pytest.mark.parametrize("function", list(FUNCTIONS))
def test_the_first_answer_is_the_file_changed(plenvik, tmp_path, function):
    page, other = tmp_path / "page.html", tmp_path / "other.html"
    page.write_text(ORIGINAL)
    expected_dir = tmp_path / "expected"
    expected_dir.mkdir()
    expected = expected_dir / "page.html"
    expected.write_text(ORIGINAL)
    getattr(plenvik, function)(str(expected), *FUNCTIONS[function])
    path = Shifting(page, other)
    getattr(plenvik, function)(path, *FUNCTIONS[function])
    assert path.calls == 1
    assert page.read_text() == expected.read_text() != ORIGINAL
    assert sorted(os.listdir(tmp_path)) == ["expected", "page.html"]


@pytest.mark.parametrize("function", INSERTIONS)
def test_a_failed_write_leaves_nothing_behind(plenvik, tmp_path, capsys, function):
    page, other = tmp_path / "page.html", tmp_path / "elsewhere" / "other.html"
    other.parent.mkdir()
    page.write_text(ORIGINAL)
    getattr(plenvik, function)(Shifting(page, other), 5, "anchor")  # 5 cannot be written
    assert capsys.readouterr().out.startswith("An error occurred: ")
    assert page.read_text() == ORIGINAL
    assert sorted(os.listdir(tmp_path)) == ["elsewhere", "page.html"]
    assert os.listdir(other.parent) == []


@pytest.mark.parametrize("function", list(FUNCTIONS))
def test_a_path_that_fails_to_answer_fails_as_open_does(plenvik, tmp_path, capsys, function):
    class Broken:
        def __fspath__(self):
            raise OSError("no path today")

    if function in INSERTIONS:
        getattr(plenvik, function)(Broken(), *FUNCTIONS[function])
        assert capsys.readouterr().out == "An error occurred: no path today\n"
    else:
        with pytest.raises(OSError, match="no path today"):
            getattr(plenvik, function)(Broken(), *FUNCTIONS[function])
    assert os.listdir(tmp_path) == []
