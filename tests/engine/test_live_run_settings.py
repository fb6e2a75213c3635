"""A progression source of 0: the host's saved form under APPDATA."""

import json
import os

import pytest
import Sorvane

from support.live_run import our_traceback_names, placements, play, script

pytestmark = pytest.mark.usefixtures("clock")


@pytest.fixture
def appdata(tmp_path, monkeypatch):
    monkeypatch.setenv("APPDATA", str(tmp_path))
    return tmp_path


@pytest.fixture
def settings_file(appdata):
    return appdata / "Talvori_Roulette" / "form_data.txt"


def write(path, progression):
    path.parent.mkdir(exist_ok=True)
    path.write_text(json.dumps({"sorvane_progression": progression, "other": 1}))


def losing_run(host):
    script(host, [(True, 15)] * 3, seed=15)


@pytest.mark.parametrize("zero", [0, 0.0, False])
def test_the_progression_is_read_and_the_file_emptied(host, settings_file, zero):
    write(settings_file, "3, 5")
    losing_run(host)
    play(number=zero, max_loss=10**6)
    assert placements(host) == [17.0, 51.0, 255.0]
    assert settings_file.exists() and settings_file.read_text() == ""


def test_the_folder_is_created(host, monkeypatch, appdata):
    folder = appdata / "Talvori_Roulette"
    assert not folder.exists()
    # the host writes the file while the run waits for it
    original_sleep = __import__("time").sleep

    def host_writes(seconds):
        original_sleep(seconds)
        if seconds == 0.1 and (folder / "form_data.txt").stat().st_size == 0:
            write(folder / "form_data.txt", [4])

    monkeypatch.setattr("time.sleep", host_writes)
    monkeypatch.setattr(Sorvane, "read_data_from_file", reader_that_sees_no_file_as_empty())
    losing_run(host)
    play(number=0, max_loss=10**6)
    assert folder.is_dir()
    assert placements(host) == [17.0, 68.0, 272.0]


def reader_that_sees_no_file_as_empty():
    real = Sorvane.read_data_from_file

    def read(path):
        return real(path) if os.path.exists(path) else None

    return read


def test_an_empty_file_is_re_read_with_pauses(host, monkeypatch, settings_file):
    settings_file.parent.mkdir()
    settings_file.write_text("")
    reads = []
    real = Sorvane.read_data_from_file

    def read(path):
        reads.append(path)
        if len(reads) == 4:  # the host saves its form at last
            write(settings_file, [2.5])
        return real(path)

    monkeypatch.setattr(Sorvane, "read_data_from_file", read)
    losing_run(host)
    play(number=0, max_loss=10**6)
    assert reads == [os.path.join(str(settings_file.parent), "form_data.txt")] * 4
    # three empty reads, each followed by a pause, before any host call
    assert [(c.name, c.args) for c in host.calls[:4]] == [("time.sleep", (0.1,))] * 3 + [
        ("time.time", ())
    ]
    assert placements(host) == [17.0, 42.5, 106.25]
    # read after the emptying: the host's new content stays for the next run
    assert json.loads(settings_file.read_text())["sorvane_progression"] == [2.5]


def test_module_functions_are_used_as_bound_at_the_moment(host, monkeypatch, settings_file):
    write(settings_file, [9])
    monkeypatch.setattr(Sorvane, "process_sorvane_data", lambda data: [3])
    losing_run(host)
    play(number=0, max_loss=10**6)
    assert placements(host) == [17.0, 51.0, 153.0]


def test_a_missing_file_fails_before_any_host_call(host, appdata):
    with pytest.raises(FileNotFoundError) as info:
        play(number=0)
    assert host.calls == []
    assert our_traceback_names(info.value) == [
        "Sorvane.Sorvane_Strategy",
        "Sorvane.read_data_from_file",
    ]
    assert (appdata / "Talvori_Roulette").is_dir()


def test_missing_appdata_is_a_type_error(host, monkeypatch):
    monkeypatch.delenv("APPDATA", raising=False)
    with pytest.raises(TypeError):
        play(number=0)
    assert host.calls == []


@pytest.mark.parametrize("content, error", [("{not json", ValueError), ("[1, 2]", AttributeError)])
def test_unusable_settings_end_the_run(host, settings_file, content, error):
    settings_file.parent.mkdir()
    settings_file.write_text(content)
    with pytest.raises(error):
        play(number=0)
    assert host.calls == []
    assert settings_file.read_text() == ("" if error is AttributeError else content)
