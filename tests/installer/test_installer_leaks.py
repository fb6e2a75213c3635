"""Thousands of calls of each function, on its success and its error paths,
leave the number of live objects and the traced memory where they were."""

import contextlib
import gc
import tracemalloc

import pytest

from support.leakcheck import Discard


class FailingPath:
    def __fspath__(self):
        raise KeyboardInterrupt


def one_round(plenvik, page, content, missing, folder):
    p = str(page)
    page.write_text(content)
    # Success paths.
    plenvik.add_code_after_line(p, "\nT\n", "anchor")
    plenvik.delete_blocks_from_js_file(p, ["T"])
    plenvik.add_code_after_two_lines(p, "T {\n}\n", "anchor")
    plenvik.delete_blocks_from_js_file(p, ["T"])
    plenvik.add_code_after_three_lines(p, "T <div>\n</div>\n", "anchor")
    plenvik.delete_blocks_from_html_file(p, ("T",))
    assert page.read_text() == "head\nanchor\nB\nB\nC\nB\nB\nC\nD\ntail\n"
    # Reported failures: absent anchor, missing file, folder, bad anchor, bad text.
    plenvik.add_code_after_line(p, "T", "zzz")
    plenvik.add_code_after_two_lines(missing, "T", "anchor")
    plenvik.add_code_after_three_lines(folder, "T", "anchor")
    plenvik.add_code_after_line(p, "T", 5)
    plenvik.add_code_after_two_lines(p, 5, "anchor")
    # Raised failures and argument errors.
    for call in (
        lambda: plenvik.delete_blocks_from_html_file(missing, ["m"]),
        lambda: plenvik.delete_blocks_from_js_file(p, [None]),
        lambda: plenvik.delete_blocks_from_js_file(p, 5),
        lambda: plenvik.add_code_after_line(p, "T"),
        lambda: plenvik.add_code_after_three_lines(p, "T", "anchor", z=1),
        lambda: plenvik.delete_blocks_from_html_file(p, [], file_path=p),
        lambda: plenvik.add_code_after_line(FailingPath(), "T", "anchor"),
    ):
        try:
            call()
        except (Exception, KeyboardInterrupt):
            pass


def measure(rounds, work):
    gc.collect()
    objects = len(gc.get_objects())
    memory = tracemalloc.get_traced_memory()[0]
    for _ in range(rounds):
        work()
    gc.collect()
    return len(gc.get_objects()) - objects, tracemalloc.get_traced_memory()[0] - memory


# The measured work is bounded, not timed: a leak of a call grows in every
# round of every block, so a few blocks of a few rounds show it as well as
# many; the limits are per round, below the smallest object a leak can keep.
WARM_UP, ROUNDS, BLOCKS = 50, 100, 3
OBJECTS_PER_ROUND, BYTES_PER_ROUND = 0.5, 16


def assert_repeated_rounds_do_not_grow(work):
    tracemalloc.start()
    try:
        with contextlib.redirect_stdout(Discard()):
            measure(WARM_UP, work)  # caches, interned names, first imports
            growth = [measure(ROUNDS, work) for _ in range(BLOCKS)]
    finally:
        tracemalloc.stop()
    # One object kept by any single call shows in every block; a block the
    # interpreter takes once shows in one block only.
    assert min(objects for objects, _ in growth) < ROUNDS * OBJECTS_PER_ROUND, growth
    assert min(memory for _, memory in growth) < ROUNDS * BYTES_PER_ROUND, growth


@pytest.fixture
def round_of_calls(plenvik, tmp_path):
    page = tmp_path / "page.html"
    content = "head\nanchor\nB\nC\nD\ntail\n"
    page.write_text(content)
    folder = tmp_path / "folder.html"
    folder.mkdir()
    missing = str(tmp_path / "missing.html")
    yield lambda: one_round(plenvik, page, content, missing, str(folder))
    assert sorted(p.name for p in tmp_path.iterdir()) == ["folder.html", "page.html"]


def test_repeated_calls_do_not_grow(round_of_calls):
    assert_repeated_rounds_do_not_grow(round_of_calls)


KEPT: list = []


# The check itself: the smallest leaks a round can have fail it.
@pytest.mark.parametrize(
    "keep",
    [lambda: KEPT.append([]), lambda: KEPT.append(float(len(KEPT)))],
    ids=["a-list", "a-float"],
)
def test_a_leak_of_one_small_object_a_round_fails(round_of_calls, keep):
    def leaky():
        round_of_calls()
        keep()

    KEPT.clear()
    try:
        with pytest.raises(AssertionError, match="assert"):
            assert_repeated_rounds_do_not_grow(leaky)
    finally:
        KEPT.clear()
