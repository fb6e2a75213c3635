"""Importing Sorvane and Plenvik: one module object per process, the
namespace in order, names looked up at the moment of use, failed imports
that leave nothing behind, and traceback entries named after our functions."""

import json
import subprocess
import sys
import textwrap
import traceback

import pytest
import Sorvane

from support import plenvik as plenvik_support

FUNCTIONS = [
    "read_data_from_file",
    "process_sorvane_data",
    "Sorvane_Strategy",
    "Sorvane_Simulator",
    "Sorvane_Percentage",
    "Sorvane_Optimal_Base_Unit",
]


def run_child(code, env, check=True):
    result = subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)],
        env=env,
        capture_output=True,
        text=True,
        timeout=120,
    )
    if check:
        assert result.returncode == 0, result.stderr
    return result


def test_namespace_in_order(subprocess_env):
    # In a process of its own: the namespace as the import binds it, whatever
    # other tests of this process replaced and put back since.
    done = run_child(
        """
        import sys, types
        for name in ("Corvello", "Live_Graph"):
            sys.modules[name] = types.ModuleType(name)
        import json, os, random
        import Sorvane
        assert Sorvane.os is os and Sorvane.json is json and Sorvane.random is random
        assert Sorvane.__doc__ is None
        print(json.dumps([n for n in vars(Sorvane) if not n.startswith("__")]))
    """,
        subprocess_env,
    )
    names = json.loads(done.stdout)
    assert names == ["Corvello", "random", "Live_Graph", "os", "json"] + FUNCTIONS


@pytest.mark.parametrize("name", FUNCTIONS)
def test_function_identity(name):
    func = getattr(Sorvane, name)
    assert func.__name__ == name
    assert func.__module__ == "Sorvane"
    if name == "process_sorvane_data":
        doc = func.__doc__
        assert "sorvane_progression" in doc and "[37, 2]" in doc and "[2.0]" in doc
    else:
        assert func.__doc__ is None


def test_repeated_import_is_the_same_module(subprocess_env):
    run_child(
        """
        import sys, types, importlib
        for name in ("Corvello", "Live_Graph"):
            sys.modules[name] = types.ModuleType(name)
        import Sorvane
        first = Sorvane
        Sorvane.marker = 1
        assert importlib.import_module("Sorvane") is first
        first.Corvello = "rebound"
        del sys.modules["Sorvane"]
        again = importlib.import_module("Sorvane")
        assert again is first and again.marker == 1
        # Module code ran once: running it again would bind Corvello to the
        # module in sys.modules, so the rebinding survives the new import.
        assert again.Corvello == "rebound", again.Corvello
    """,
        subprocess_env,
    )


def test_reinitialisation_with_another_module_object(subprocess_env):
    result = run_child(
        """
        import sys, types, importlib.util
        for name in ("Corvello", "Live_Graph"):
            sys.modules[name] = types.ModuleType(name)
        spec = importlib.util.find_spec("Sorvane")
        first = importlib.util.module_from_spec(spec)
        second = importlib.util.module_from_spec(spec)
        assert first is not second
        spec.loader.exec_module(first)
        try:
            spec.loader.exec_module(second)
        except RuntimeError as exc:
            print(exc)
    """,
        subprocess_env,
    )
    assert result.stdout.strip() == (
        "Module 'Sorvane' has already been imported. Re-initialisation is not supported."
    )


def test_plenvik_reinitialisation(tmp_path):
    # Importing Plenvik runs its installer on the module's folder: a copy of
    # the module in a folder of its own.
    plenvik_support.place_module(tmp_path)
    result = plenvik_support.run_python(
        tmp_path,
        textwrap.dedent("""
        import importlib.util
        spec = importlib.util.find_spec("Plenvik")
        first = importlib.util.module_from_spec(spec)
        second = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(first)
        try:
            spec.loader.exec_module(second)
        except RuntimeError as exc:
            print(exc)
    """),
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip().endswith(
        "Module 'Plenvik' has already been imported. Re-initialisation is not supported."
    )


def test_failed_import_leaves_nothing_registered(subprocess_env):
    result = run_child(
        """
        import sys, types
        try:
            import Sorvane
        except ModuleNotFoundError as exc:
            print("first:", exc.name)
        print("registered:", "Sorvane" in sys.modules)
        for name in ("Corvello", "Live_Graph"):
            sys.modules[name] = types.ModuleType(name)
        import Sorvane
        print("second:", Sorvane.Corvello is sys.modules["Corvello"])
    """,
        subprocess_env,
    )
    assert result.stdout.split("\n")[:3] == ["first: Corvello", "registered: False", "second: True"]


# A module of the sorvane_units library under its own name, as an import
# makes it: the create slot, then the exec slot.
LOAD_FROM_UNITS = """
import importlib.util, sys
import sorvane_units

def load(name):
    spec = importlib.util.spec_from_file_location(name, sorvane_units.__file__)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module
"""


def test_a_standard_exception_in_a_module_body_is_a_python_error(subprocess_env):
    result = run_child(
        LOAD_FROM_UNITS
        + """
for attempt in range(2):
    try:
        load("sorvane_units_body_throws")
    except SystemError as exc:
        print(type(exc).__name__, exc)
    print("registered:", "sorvane_units_body_throws" in sys.modules)
""",
        subprocess_env,
    )
    once = ["SystemError a standard exception in a module body", "registered: False"]
    assert result.stdout.split("\n")[:4] == once * 2


def test_a_standard_exception_in_a_state_renewal_is_a_python_error(subprocess_env):
    result = run_child(
        LOAD_FROM_UNITS
        + """
first = load("sorvane_units_renewal_throws")
try:
    load("sorvane_units_renewal_throws")
except SystemError as exc:
    print(type(exc).__name__, exc)
""",
        subprocess_env,
    )
    assert result.stdout.strip() == "SystemError a standard exception in a state renewal"


SUBINTERPRETER = '''
import sys, types
for name in ("Corvello", "Live_Graph"):
    sys.modules[name] = types.ModuleType(name)
import {module}
try:
    import _interpreters as interpreters
except ImportError:
    import _xxsubinterpreters as interpreters
if sys.version_info >= (3, 13):
    interp = interpreters.create("legacy")
else:
    interp = interpreters.create(isolated=False)
interpreters.run_string(interp, """
import sys, types
for name in ("Corvello", "Live_Graph"):
    sys.modules[name] = types.ModuleType(name)
try:
    import {module}
except ImportError as exc:
    print("ImportError:", exc)
""")
'''


@pytest.mark.parametrize("module", ["Sorvane", "Plenvik"])
def test_second_interpreter_is_refused(subprocess_env, tmp_path, module):
    code = SUBINTERPRETER.format(module=module)
    if module == "Plenvik":  # its installer runs on a copy of the module
        plenvik_support.place_module(tmp_path)
        result = plenvik_support.run_python(tmp_path, code)
    else:
        result = run_child(code, subprocess_env, check=False)
    assert (
        "ImportError: Interpreter change detected - this module can only be loaded into "
        "one interpreter per process."
    ) in result.stdout, result.stderr


def test_module_names_looked_up_at_use(monkeypatch, tmp_path):
    path = tmp_path / "form_data.txt"
    path.write_text('{"a": 1}')

    class FakeJson:
        @staticmethod
        def load(f):
            return {"from": "fake", "text": f.read()}

    monkeypatch.setattr(Sorvane, "json", FakeJson)
    assert Sorvane.read_data_from_file(str(path)) == {"from": "fake", "text": '{"a": 1}'}
    monkeypatch.delattr(Sorvane, "json")
    with pytest.raises(NameError, match="^name 'json' is not defined$"):
        Sorvane.read_data_from_file(str(path))


def test_builtins_are_the_interpreters_own(monkeypatch, tmp_path):
    path = tmp_path / "form_data.txt"
    path.write_text("[1, 2]")
    monkeypatch.setattr(
        Sorvane, "open", lambda *a: pytest.fail("module-level open used"), raising=False
    )
    assert Sorvane.read_data_from_file(path) == [1, 2]


def test_traceback_entry_names_the_function():
    with pytest.raises(AttributeError) as info:
        Sorvane.process_sorvane_data(None)
    names = [frame.name for frame in traceback.extract_tb(info.value.__traceback__)]
    assert names[-1] == "Sorvane.process_sorvane_data"


def test_traceback_entry_after_a_callback():
    class Data:
        def get(self, key, default):
            raise LookupError("host failed")

    with pytest.raises(LookupError) as info:
        Sorvane.process_sorvane_data(Data())
    names = [frame.name for frame in traceback.extract_tb(info.value.__traceback__)]
    assert names[-2:] == ["Sorvane.process_sorvane_data", "get"]
