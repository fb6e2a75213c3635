"""What the tests and the benchmarks share: a recording fake of the host
modules and a lean one, the plain-Python oracle of the simulator, the built
modules found by name, scripted live runs, the tool started as a process,
and helpers for leaks, the installer and the browser.

The suite finds this package through pytest's `pythonpath`; a benchmark
puts the checkout on its path itself."""

import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent  # the checkout
