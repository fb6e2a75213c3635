"""Which solver answers a chain: the native kernel, or the SciPy reference
that is its twin. Both return the same results to 1e-12; the kernel is
many times faster, the reference follows every setting Python can.

- "native": the kernel, or NotExact with the reason it cannot answer.
- "reference": the SciPy solver.
- "auto": the kernel where it is built and follows the settings, else the
  reference. A chain the kernel refuses for its size or its settings is not
  tried again by the reference, which could answer it no better.
"""

from __future__ import annotations

from collections.abc import Callable
from types import ModuleType

from ..base.errors import KernelDeclines, KernelMissing

SOLVERS = ("auto", "native", "reference")


def kernel() -> ModuleType:
    """The native chain module, imported on first use."""
    try:
        from . import native_chain  # type: ignore[attr-defined, unused-ignore]
    except ImportError:
        raise KernelMissing("the native chain kernel is not built") from None
    return native_chain


def entry(module: ModuleType, name: str):
    """The kernel's function `name`; a kernel without it declines."""
    function = getattr(module, name, None)
    if function is None:
        raise KernelDeclines(f"the native chain kernel has no {name}")
    return function


def answer[T](solver: str, native: Callable[[ModuleType], T], reference: Callable[[], T]) -> T:
    """What `solver` answers: native(kernel module) or reference()."""
    if solver not in SOLVERS:
        raise ValueError(f"solver must be one of {', '.join(SOLVERS)}, not {solver!r}")
    if solver != "reference":
        try:
            return native(kernel())
        except KernelDeclines:
            if solver == "native":
                raise
    return reference()
