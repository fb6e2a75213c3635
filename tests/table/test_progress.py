"""The progress bar of many runs and the status line of long calculations:
drawn on a terminal, silent elsewhere."""

import io

from sorvane_table.base.progress import Progress, Status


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


def test_the_bar_tells_the_time_left_at_the_pace_so_far(monkeypatch):
    now = [100.0]
    monkeypatch.setattr("sorvane_table.base.progress.time.perf_counter", lambda: now[0])
    out = Terminal()
    bar = Progress(10, stream=out)
    now[0] += 4.0  # 2 of 10 in 4 s: 8 more take about 16 s
    bar.update(2)
    assert "2/10   4.0s, about 16s left" in out.getvalue()
    now[0] += 16.0
    bar.update(10)
    last = out.getvalue().split("\r")[-1]
    assert "10/10  20.0s" in last and "left" not in last


def test_a_status_line_shows_once_the_work_has_lasted_and_clears_at_the_end():
    out = Terminal()
    quick = Status("chain", stream=out, delay=60.0)
    quick.update("1000 states")
    quick.close()
    assert out.getvalue() == ""  # ended before the delay: never drawn, nothing to clear
    line = Status("chain", stream=out, delay=0.0)
    line.update("1000 states")
    line.close()
    assert out.getvalue().startswith("\rchain: 1000 states (")
    assert out.getvalue().endswith("\r\x1b[K")
