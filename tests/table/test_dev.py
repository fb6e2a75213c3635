"""The `dev` script as a person types it: its usage, an unknown command, an
interpreter that is too old, and paths taken from the caller's folder."""

import os
import shutil
import subprocess
import sys

import pytest

from support import ROOT

DEV = str(ROOT / "dev")
# dev may install and build before it runs, as its calls here allow for
pytestmark = pytest.mark.timeout(300)


def dev(*args, cwd, python=sys.executable, timeout=300):
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}
    env.pop("SORVANE_BUILD_DIR", None)  # dev finds its own build
    env["PYTHON"] = python
    return subprocess.run(
        [DEV, *args], cwd=cwd, env=env, capture_output=True, text=True, timeout=timeout
    )


@pytest.mark.parametrize("args", [[], ["--help"], ["help"], ["-h"]])
def test_usage_goes_to_stdout(tmp_path, args):
    done = dev(*args, cwd=tmp_path)
    assert done.returncode == 0 and done.stderr == ""
    assert "./dev play [ARGS]" in done.stdout and "./dev test [PYTEST]" in done.stdout


def test_an_unknown_command_is_named(tmp_path):
    done = dev("frobnicate", cwd=tmp_path)
    assert done.returncode == 2
    assert done.stderr.startswith("dev: unknown command 'frobnicate'\n")
    assert done.stdout == ""


def test_an_unknown_build_variant_is_refused(tmp_path, monkeypatch):
    monkeypatch.setenv("SORVANE_VARIANT", "msvc")
    done = dev("build", cwd=tmp_path)
    assert done.returncode == 2 and done.stdout == ""
    assert done.stderr == "dev: unknown SORVANE_VARIANT 'msvc' (clang, portable or windows)\n"


@pytest.mark.parametrize("command", ["test", "play", "sanitize", "bench"])
def test_the_windows_variant_is_for_build_only(tmp_path, monkeypatch, command):
    monkeypatch.setenv("SORVANE_VARIANT", "windows")
    done = dev(command, cwd=tmp_path)
    assert done.returncode == 2 and done.stdout == ""
    assert (
        done.stderr == "dev: SORVANE_VARIANT=windows is for build only (see ./dev check-windows)\n"
    )


def test_sanitize_keeps_its_own_build_whatever_the_variant(tmp_path, monkeypatch):
    monkeypatch.setenv("SORVANE_VARIANT", "portable")
    done = dev("sanitize", cwd=tmp_path)
    assert done.returncode == 2 and done.stdout == ""
    assert "unset SORVANE_VARIANT" in done.stderr and done.stderr.count("\n") == 1


def test_an_interpreter_older_than_3_12_is_refused_before_anything_is_installed(tmp_path):
    old = shutil.which("python3.11") or "/usr/bin/python3.11"
    if not os.path.exists(old):
        pytest.skip("no Python 3.11 on this machine")
    done = dev("play", cwd=tmp_path, python=old)
    assert done.returncode == 1
    assert done.stderr.count("\n") == 1 and "3.12 or later is needed" in done.stderr
    # no environment nor build made for it (tests in parallel may add other files)
    assert not (ROOT / ".venv-3.11").exists() and not (ROOT / "build-3.11").exists()


def test_play_and_install_ui_take_paths_from_the_callers_folder(tmp_path):
    done = dev("play", "--seed", "1", "--out", "myout", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "myout" / "live-stats.html").is_file()
    assert "Picture:       myout/live-stats.html" in done.stdout
    done = dev("table", "install-ui", "ui", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert 'value="Sorvane"' in (tmp_path / "ui" / "index.html").read_text()
    assert not (ROOT / "myout").exists() and not (ROOT / "ui").exists()


def test_fuzz_help_names_the_targets_and_options(tmp_path):
    done = dev("fuzz", "--help", cwd=tmp_path)
    assert done.returncode == 0 and done.stderr == ""
    for word in ("settings", "simulator", "live_run", "installer", "reimport", "table_inputs"):
        assert word in done.stdout
    assert "--seconds" in done.stdout and "--replay" in done.stdout
    assert "./dev fuzz [TARGET]" in dev(cwd=tmp_path).stdout
