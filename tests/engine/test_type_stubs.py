"""The type stubs installed beside the modules name exactly the module's
functions, with the parameter names the functions take; the functions carry
the same signatures themselves, for help() and inspect."""

import ast
import inspect
import json

import pytest
import Sorvane

from support import ROOT
from support.live_run import RUN_ARGS
from support.plenvik import host_folder, import_plenvik, json_from_child


def stub_functions(path):
    tree = ast.parse(path.read_text())
    return {
        node.name: [a.arg for a in node.args.posonlyargs + node.args.args]
        for node in tree.body
        if isinstance(node, ast.FunctionDef)
    }


def stub_signatures(path):
    """Each stub function's parameters as (name, kind) pairs, kinds as
    inspect names them."""
    tree = ast.parse(path.read_text())
    return {
        node.name: [[a.arg, "POSITIONAL_ONLY"] for a in node.args.posonlyargs]
        + [[a.arg, "POSITIONAL_OR_KEYWORD"] for a in node.args.args]
        for node in tree.body
        if isinstance(node, ast.FunctionDef)
    }


SIGNATURES_OF = (
    "import inspect, json; print(json.dumps({{n: [[p.name, p.kind.name] for p in "
    "inspect.signature(getattr({0}, n)).parameters.values()] for n in dir({0}) "
    "if type(getattr({0}, n)).__name__ == 'builtin_function_or_method'}}))"
)


def test_the_sorvane_stub_names_every_function_with_its_parameters():
    stub = stub_functions(ROOT / "strategy_engine" / "Sorvane.pyi")
    functions = {
        name
        for name in dir(Sorvane)
        if type(getattr(Sorvane, name)).__name__ == "builtin_function_or_method"
    }
    assert set(stub) == functions
    assert stub["Sorvane_Strategy"] == list(RUN_ARGS)
    # Parameters named in the stub are the names the functions accept.
    with pytest.raises(TypeError, match="missing"):
        Sorvane.Sorvane_Simulator(**{name: 1 for name in stub["Sorvane_Simulator"][:3]})


def test_the_plenvik_stub_names_every_function(tmp_path):
    stub = stub_functions(ROOT / "strategy_installer" / "Plenvik.pyi")
    folder = host_folder(tmp_path / "host")
    names = json_from_child(
        import_plenvik(
            folder,
            after=(
                "import json; print(json.dumps(sorted(n for n in dir(Plenvik) "
                "if type(getattr(Plenvik, n)).__name__ == 'builtin_function_or_method')))"
            ),
        )
    )
    assert sorted(stub) == names
    assert json.dumps(stub["add_code_after_line"]) == '["file_path", "code_to_add", "target_line"]'


def test_the_functions_carry_the_stubs_signatures_and_keep_their_documentation(tmp_path):
    own = {
        name: [[p.name, p.kind.name] for p in inspect.signature(function).parameters.values()]
        for name in dir(Sorvane)
        if type(function := getattr(Sorvane, name)).__name__ == "builtin_function_or_method"
    }
    assert own == stub_signatures(ROOT / "strategy_engine" / "Sorvane.pyi")
    assert "Sorvane_Simulator(base_unit, initial_balance, goal, max_loss)" in pydoc_text(
        Sorvane.Sorvane_Simulator
    )
    # The signature is not part of the documentation string.
    assert Sorvane.Sorvane_Simulator.__doc__ is None
    assert Sorvane.process_sorvane_data.__doc__.startswith("Turn the saved form field")
    folder = host_folder(tmp_path / "host")
    plenvik = json_from_child(import_plenvik(folder, after=SIGNATURES_OF.format("Plenvik")))
    assert plenvik == stub_signatures(ROOT / "strategy_installer" / "Plenvik.pyi")


def pydoc_text(function):
    import pydoc

    return pydoc.render_doc(function, renderer=pydoc.plaintext)
