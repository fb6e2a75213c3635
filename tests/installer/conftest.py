"""The Plenvik module for tests of its functions: imported once per session
from a folder of its own, where its installer finds no host files."""

import contextlib
import io

import pytest

from support import plenvik as plenvik_support


@pytest.fixture(scope="session")
def plenvik_import(tmp_path_factory):
    """The module and what its import printed."""
    copy = plenvik_support.place_module(tmp_path_factory.mktemp("plenvik_module"))
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        module = plenvik_support.import_copy(copy)
    return module, printed.getvalue()


@pytest.fixture
def plenvik(plenvik_import):
    return plenvik_import[0]
