"""The two block-removal functions: which lines a block takes, how markers are
read, and that failures are raised as the interpreter raises them."""

import traceback

import pytest

from support.plenvik import on_disk, raised_by

HTML = "delete_blocks_from_html_file"
JS = "delete_blocks_from_js_file"

REMOVALS = [
    # function, file content, start_markers, expected content
    (HTML, "a\nb\n", ["zzz"], "a\nb\n"),
    (HTML, "a\nm\nb\n", [], "a\nm\nb\n"),
    (HTML, "a\nb\n", [""], ""),
    (HTML, "m <div>\n<div>\n</div>\n</div>\nplain\n", ["m"], "plain\n"),
    (HTML, "x\nm <div><div></div>\ninner\n</div>\nafter\n", ["m"], "x\nafter\n"),
    (HTML, "m <div>\n<div>\nnever closed\n", ["m"], ""),
    (HTML, "m alone\nkept\n", ["m"], "kept\n"),
    (HTML, "m </div></div>\nkept\nm <div>\n</div>\nend\n", ["m"], "kept\nend\n"),
    (HTML, "m <div>\nm <div>\n</div>\nkept\n", ["m"], "kept\n"),
    (HTML, "m <div>\n</DIV>\n</div>\nkept\n", ["m"], "kept\n"),
    (HTML, "M <div>\n</div>\nkept\n", ["m"], "M <div>\n</div>\nkept\n"),
    (HTML, "a\nsecond <div>\n</div>\nb\n", ["first", "second"], "a\nb\n"),
    (HTML, "a\nx <div>\n</div>\nb\n", ("y", "x"), "a\nb\n"),
    (HTML, "ab\ncd\nxb\n", "ab", "cd\n"),
    (JS, "m {\n{\n} {\n}\n}\nplain\n", ["m"], "plain\n"),
    (JS, "f() {\n  s = '{';\n}\n}\nafter\n", ["f()"], "after\n"),
    (JS, "m {\n  keep going\n", ["m"], ""),
    (JS, "m }\nkept\n", ["m"], "kept\n"),
    (JS, "x\nm\ny\n", {"m": 1}, "x\ny\n"),
]


@pytest.mark.parametrize("function, content, markers, expected", REMOVALS)
def test_blocks_are_cut_out(plenvik, tmp_path, capsys, function, content, markers, expected):
    path = tmp_path / "file.txt"
    path.write_text(content)
    assert getattr(plenvik, function)(str(path), markers) is None
    assert path.read_text() == expected
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("function", [HTML, JS])
def test_file_is_rewritten_even_when_nothing_is_removed(plenvik, tmp_path, function):
    path = tmp_path / "file.txt"
    path.write_bytes(b"a\r\nb\r\n")
    getattr(plenvik, function)(str(path), ["zzz"])
    assert path.read_bytes() == on_disk("a\nb\n")


def test_a_one_shot_iterator_is_not_restarted(plenvik, tmp_path):
    content = "m2 {\n}\nm1\nplain\n"
    once, again = tmp_path / "once.js", tmp_path / "again.js"
    once.write_text(content)
    again.write_text(content)
    plenvik.delete_blocks_from_js_file(str(once), iter(["m1", "m2"]))
    plenvik.delete_blocks_from_js_file(str(again), ["m1", "m2"])
    # The first line uses up both markers: the "m1" line no longer starts a block.
    assert once.read_text() == "m1\nplain\n"
    assert again.read_text() == "plain\n"


def test_markers_are_tried_in_order_and_the_test_stops_at_the_first_found(plenvik, tmp_path):
    tried = []

    def markers():
        for marker in ("a", "b", "c"):
            tried.append(marker)
            yield marker

    path = tmp_path / "file.html"
    path.write_text("b line\n")
    plenvik.delete_blocks_from_html_file(str(path), markers())
    assert tried == ["a", "b"]
    assert path.read_text() == ""


@pytest.mark.parametrize("function", [HTML, JS])
def test_failures_are_raised_unchanged_and_leave_the_file(plenvik, tmp_path, capsys, function):
    missing = tmp_path / "missing.html"
    folder = tmp_path / "folder.html"
    folder.mkdir()
    plain = tmp_path / "plain.html"
    plain.write_text("line <div>\n")
    undecodable = tmp_path / "bytes.html"
    undecodable.write_bytes(b"\xff\xfe\x81\n")
    cases = [
        ((str(missing), ["m"]), lambda: open(missing)),
        ((str(folder), ["m"]), lambda: open(folder)),
        ((str(plain), [5]), lambda: 5 in "line"),
        ((str(plain), ["zzz", None]), lambda: None in "line"),
        ((str(plain), 5), lambda: iter(5)),
    ]
    try:
        undecodable.read_text()
    except UnicodeDecodeError:
        cases.append(((str(undecodable), ["m"]), lambda: undecodable.read_text()))
    for args, action in cases:
        expected = raised_by(action)
        got = raised_by(lambda args=args: getattr(plenvik, function)(*args))
        assert (type(got), str(got)) == (type(expected), str(expected))
        names = [frame.name for frame in traceback.extract_tb(got.__traceback__)]
        assert f"Plenvik.{function}" in names
    assert plain.read_text() == "line <div>\n"
    assert not missing.exists()
    assert capsys.readouterr().out == ""


def test_markers_that_are_not_iterable_do_not_matter_for_an_empty_file(plenvik, tmp_path):
    path = tmp_path / "empty.html"
    path.write_text("")
    plenvik.delete_blocks_from_html_file(str(path), 5)
    assert path.read_text() == ""


def test_a_marker_iterable_that_changes_while_it_is_read(plenvik, tmp_path):
    markers = ["x"]

    class Growing:
        def __iter__(self):
            markers.append("m")
            return iter(list(markers))

    path = tmp_path / "file.html"
    path.write_text("a\nm\nb\n")
    plenvik.delete_blocks_from_html_file(str(path), Growing())
    assert path.read_text() == "a\nb\n"
