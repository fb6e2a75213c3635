"""The Plenvik module for tests of its functions: imported once per session
from a folder of its own, where its installer finds no host files."""

import contextlib
import io
import sys

import plenvik_support
import pytest


@pytest.fixture(scope="session")
def plenvik_import(tmp_path_factory):
    """The module and what its import printed."""
    folder = tmp_path_factory.mktemp("plenvik_module")
    plenvik_support.place_module(folder)
    sys.path.insert(0, str(folder))
    printed = io.StringIO()
    try:
        with contextlib.redirect_stdout(printed):
            import Plenvik
    finally:
        sys.path.remove(str(folder))
    return Plenvik, printed.getvalue()


@pytest.fixture
def plenvik(plenvik_import):
    return plenvik_import[0]
