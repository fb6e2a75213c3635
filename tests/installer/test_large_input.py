"""Very large files and very long lines are handled whole and correctly."""

import pytest


@pytest.fixture
def big_page(tmp_path):
    path = tmp_path / "big.html"
    body = "".join(f"<p>line {i}</p>\n" for i in range(300_000))
    path.write_text(body + "anchor\nlast\n")
    return path, body


def test_insertion_near_the_end_of_a_large_file(plenvik, big_page):
    path, body = big_page
    plenvik.add_code_after_two_lines(str(path), "T\n", "anchor")
    assert path.read_text() == body + "anchor\nlast\nT\nlast\n"


def test_removal_of_a_large_block(plenvik, big_page):
    path, body = big_page
    path.write_text("start <div>\n" + body + "</div>\nkept\n")
    plenvik.delete_blocks_from_html_file(str(path), ["start"])
    assert path.read_text() == "kept\n"


def test_a_very_long_line(plenvik, tmp_path):
    path = tmp_path / "long.js"
    line = "{" * 4_000_000 + " anchor " + "}" * 3_999_999 + "\n"
    path.write_text("a\n" + line + "b\n}\nc\n")
    plenvik.add_code_after_line(str(path), "\nT\n", " anchor ")
    assert path.read_text() == "a\n" + line + "T\nb\n}\nc\n"
    plenvik.delete_blocks_from_js_file(str(path), [" anchor "])
    # The marker line leaves one brace open; the "}" line closes it.
    assert path.read_text() == "a\nc\n"
