"""Leak checks of the settings functions and of the argument binder."""

import pytest
import Sorvane

from support.leakcheck import assert_no_leak, swallow


@pytest.fixture
def settings_file(tmp_path):
    path = tmp_path / "form_data.txt"
    path.write_text('{"sorvane_progression": "37x; 2, 5"}')
    return path


def test_read_data_from_file(settings_file, tmp_path):
    empty = tmp_path / "empty.txt"
    empty.write_text("")
    bad = tmp_path / "bad.txt"
    bad.write_text("{")

    def calls():
        Sorvane.read_data_from_file(str(settings_file))
        Sorvane.read_data_from_file(empty)
        swallow(Sorvane.read_data_from_file, str(bad))()
        swallow(Sorvane.read_data_from_file, str(tmp_path / "missing"))()
        swallow(Sorvane.read_data_from_file, file_path=1)()

    assert_no_leak(calls, rounds=1000)


@pytest.mark.parametrize(
    "value", ["37, 2", "[37,2]", "37x;2", "abc", [1, "2", object()], None, 3, "[" * 50]
)
def test_process_sorvane_data(value):
    data = {"sorvane_progression": value}
    assert_no_leak(lambda: Sorvane.process_sorvane_data(data), rounds=5000)


def test_binding_errors():
    def calls():
        swallow(Sorvane.process_sorvane_data)()
        swallow(Sorvane.process_sorvane_data, None)()
        swallow(Sorvane.Sorvane_Simulator, 1, 2, 3)()
        swallow(Sorvane.Sorvane_Simulator, 1, 2, 3, 4, 5)()
        swallow(Sorvane.Sorvane_Percentage, 1, 2, 3, 4, 5, 6, base_unit=1)()
        swallow(Sorvane.Sorvane_Optimal_Base_Unit, nope=1)()
        swallow(Sorvane.Sorvane_Strategy, *range(10), liveStats=None, table=2)()

    assert_no_leak(calls, rounds=5000)
