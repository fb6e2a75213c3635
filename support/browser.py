"""The headless Chromium that the browser tests drive (Debian's package;
tests/browser/ensure_chromium.sh installs it)."""

import shutil

import pytest


def chromium_path() -> str:
    """The Chromium on PATH; skips the test when there is none."""
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    pytest.skip(
        "no chromium on PATH: run tests/browser/ensure_chromium.sh "
        "(apt-get install chromium) to install it"
    )
