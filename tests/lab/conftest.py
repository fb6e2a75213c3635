"""The lab's tests run each exact chain by both solvers (see support.twins)."""

import pytest

from support.twins import SOLVERS


@pytest.fixture(params=SOLVERS)
def solver(request) -> str:
    return request.param
