"""The progress bar of many runs: drawn on a terminal, silent elsewhere."""

import io

from sorvane_table.base.progress import Progress


class Terminal(io.StringIO):
    def isatty(self):
        return True


def test_the_bar_is_drawn_on_a_terminal_and_ends_with_a_new_line():
    out = Terminal()
    bar = Progress(4, stream=out, width=8)
    for done in range(1, 5):
        bar.update(done, "Won")
    bar.close()
    text = out.getvalue()
    assert text.startswith("\r[") and "4/4" in text and "[########]" in text
    assert text.endswith("\n")


def test_nothing_is_written_when_the_stream_is_not_a_terminal():
    out = io.StringIO()
    bar = Progress(3, stream=out)
    bar.update(3)
    bar.close()
    assert out.getvalue() == ""
