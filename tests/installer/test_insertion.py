"""The three insertion functions: where the text goes, what is printed, and
that every ordinary failure is reported instead of raised."""

import os
import traceback

import pytest

from support.plenvik import on_disk, raised_by

INSERTIONS = [
    # function, file content, code_to_add, target_line, expected content
    ("add_code_after_line", "A\nanchor\nB\n", "\nT\n", "anchor", "A\nanchor\nT\nB\n"),
    ("add_code_after_line", "x anchor\nanchor y\n", "\nT\n", "anchor", "x anchor\nT\nanchor y\n"),
    ("add_code_after_line", "A\nanchor", "T", "anchor", "A\nanchorT"),
    ("add_code_after_line", "A\nB\n", "\nT\n", "", "A\nT\nB\n"),
    ("add_code_after_line", "opt\nopt \nC\n", "\nT\n", "opt ", "opt\nopt \nT\nC\n"),
    ("add_code_after_line", " x\n    x\n", "\nT\n", "  x", " x\n    x\nT\n"),
    ("add_code_after_line", "A\nB\n", "\nT", "A", "A\nTB\n"),
    ("add_code_after_line", "A\nanchor\n\n\nB\n", "\nT\n", "anchor", "A\nanchor\nT\n\n\nB\n"),
    ("add_code_after_two_lines", "A\nB\nC\n", "T\n", "A", "A\nB\nT\nB\nC\n"),
    ("add_code_after_two_lines", "A\nB", "T", "B", "A\nBT"),
    ("add_code_after_two_lines", "A\nB\n", "T\n", "B", "A\nB\nT\n"),
    ("add_code_after_two_lines", "A\nA\nC\n", "T\n", "A", "A\nA\nT\nA\nC\n"),
    ("add_code_after_three_lines", "A\nB\nC\nD\nE\n", "T\n", "A", "A\nB\nC\nD\nT\nB\nC\nD\nE\n"),
    ("add_code_after_three_lines", "A\nB\nC\nD\nE\n", "T\n", "B", "A\nB\nC\nD\nE\nT\nC\nD\nE\n"),
    ("add_code_after_three_lines", "A\nB\nC\nD\n", "T\n", "B", "A\nB\nT\nC\nD\n"),
    ("add_code_after_three_lines", "A\nB\nC\n", "T\n", "B", "A\nB\nT\nC\n"),
    ("add_code_after_three_lines", "A\nB\nC\n", "T\n", "C", "A\nB\nC\nT\n"),
]


@pytest.mark.parametrize("function, content, code, target, expected", INSERTIONS)
def test_text_goes_after_the_first_anchor_line(
    plenvik, tmp_path, capsys, function, content, code, target, expected
):
    path = tmp_path / "page.html"
    path.write_bytes(content.encode("ascii"))
    assert getattr(plenvik, function)(str(path), code, target) is None
    assert path.read_bytes() == on_disk(expected)
    assert capsys.readouterr().out == ""


def test_crlf_file_is_read_with_line_feeds_and_written_with_the_platform_separator(
    plenvik, tmp_path, capsys
):
    path = tmp_path / "page.html"
    path.write_bytes(b"A\r\nanchor\r\nB\r\n")
    plenvik.add_code_after_line(str(path), "\nT\n", "anchor\r")
    assert capsys.readouterr().out.startswith("Target line 'anchor\r' not found")
    assert path.read_bytes() == b"A\r\nanchor\r\nB\r\n"
    plenvik.add_code_after_line(str(path), "\nT\n", "anchor")
    assert path.read_bytes() == on_disk("A\nanchor\nT\nB\n")


@pytest.mark.parametrize(
    "function, expected",
    [
        ("add_code_after_line", "A\nanchor\nT\nT\nB\n"),
        ("add_code_after_two_lines", "A\nanchor\nB\nT\nB\nT\nB\n"),
        ("add_code_after_three_lines", "anchor\nB\nC\nD\nT\nB\nC\nD\nT\nB\nC\nD\n"),
    ],
)
def test_a_second_call_inserts_again(plenvik, tmp_path, function, expected):
    path = tmp_path / "page.html"
    start = "anchor\nB\nC\nD\n" if function.endswith("three_lines") else "A\nanchor\nB\n"
    path.write_text(start)
    for _ in range(2):
        getattr(plenvik, function)(
            str(path), "\nT\n" if function == "add_code_after_line" else "T\n", "anchor"
        )
    assert path.read_bytes() == on_disk(expected)


def test_second_copy_of_a_text_starting_with_a_line_feed_comes_first(plenvik, tmp_path):
    path = tmp_path / "page.html"
    path.write_text("A\nanchor\nB\n")
    plenvik.add_code_after_line(str(path), "\nfirst\n", "anchor")
    plenvik.add_code_after_line(str(path), "\nsecond\n", "anchor")
    assert path.read_text() == "A\nanchor\nsecond\nfirst\nB\n"


@pytest.mark.parametrize(
    "function", ["add_code_after_line", "add_code_after_two_lines", "add_code_after_three_lines"]
)
@pytest.mark.parametrize("content", ["A\nB\n", ""])
def test_absent_anchor_is_reported_and_the_file_left_alone(
    plenvik, tmp_path, capsys, function, content
):
    path = tmp_path / "page.html"
    path.write_text(content)
    before = os.stat(path)
    getattr(plenvik, function)(str(path), "T", "zzz")
    assert capsys.readouterr().out == "Target line 'zzz' not found in file. Code not added.\n"
    after = os.stat(path)
    assert path.read_text() == content
    assert (after.st_ino, after.st_mtime_ns) == (before.st_ino, before.st_mtime_ns)


def read_lines(path):
    with open(path) as f:
        return f.readlines()


class FailingPath:
    """A path whose file-system form cannot be taken."""

    def __init__(self, error):
        self.error = error

    def __fspath__(self):
        raise self.error


def test_ordinary_failures_are_printed_not_raised(plenvik, tmp_path, capsys):
    missing = tmp_path / "missing.html"
    folder = tmp_path / "folder.html"
    folder.mkdir()
    undecodable = tmp_path / "bytes.html"
    undecodable.write_bytes(b"anchor\n\xff\xfe\x81\n")
    plain = tmp_path / "plain.html"
    plain.write_text("anchor\n")
    empty = tmp_path / "empty.html"
    empty.write_text("")
    cases = [
        ((str(missing), "T", "anchor"), lambda: read_lines(missing)),
        ((str(folder), "T", "anchor"), lambda: read_lines(folder)),
        ((str(undecodable), "T", "anchor"), lambda: read_lines(undecodable)),
        ((str(plain), "T", 5), lambda: 5 in "anchor\n"),
        ((str(plain), "T", None), lambda: None in "anchor\n"),
        ((str(empty), "T", 5), lambda: "Target line '" + 5),
        (
            (FailingPath(ValueError("no path")), "T", "anchor"),
            lambda: read_lines(FailingPath(ValueError("no path"))),
        ),
        ((None, "T", "anchor"), lambda: open(None)),
    ]
    try:
        undecodable.read_text()
    except UnicodeDecodeError:
        pass
    else:  # a default encoding that decodes every byte
        cases = [c for c in cases if c[0][0] != str(undecodable)]
    for function in (
        "add_code_after_line",
        "add_code_after_two_lines",
        "add_code_after_three_lines",
    ):
        for args, action in cases:
            assert getattr(plenvik, function)(*args) is None
            expected = raised_by(action, Exception)
            assert capsys.readouterr().out == f"An error occurred: {expected}\n"
    assert plain.read_text() == "anchor\n"
    assert not missing.exists()


@pytest.mark.parametrize("error", [KeyboardInterrupt, SystemExit])
def test_exceptions_outside_the_exception_family_pass_with_a_traceback_entry(
    plenvik, capsys, error
):
    with pytest.raises(error) as caught:
        plenvik.add_code_after_two_lines(FailingPath(error()), "T", "anchor")
    names = [frame.name for frame in traceback.extract_tb(caught.value.__traceback__)]
    assert "Plenvik.add_code_after_two_lines" in names
    assert capsys.readouterr().out == ""


def test_a_failing_report_propagates_with_the_reported_error_as_context(plenvik):
    class Unprintable(Exception):
        def __str__(self):
            raise LookupError("cannot show")

    with pytest.raises(LookupError) as caught:
        plenvik.add_code_after_line(FailingPath(Unprintable()), "T", "anchor")
    assert isinstance(caught.value.__context__, Unprintable)
