"""The type stubs installed beside the modules name exactly the module's
functions, with the parameter names the functions take."""

import ast
import json
import pathlib

import pytest
import Sorvane
from plenvik_support import host_folder, import_plenvik, json_from_child

ROOT = pathlib.Path(__file__).resolve().parent.parent


def stub_functions(path):
    tree = ast.parse(path.read_text())
    return {
        node.name: [a.arg for a in node.args.posonlyargs + node.args.args]
        for node in tree.body
        if isinstance(node, ast.FunctionDef)
    }


def test_the_sorvane_stub_names_every_function_with_its_parameters():
    stub = stub_functions(ROOT / "strategy_engine" / "Sorvane.pyi")
    functions = {
        name
        for name in dir(Sorvane)
        if type(getattr(Sorvane, name)).__name__ == "builtin_function_or_method"
    }
    assert set(stub) == functions
    assert stub["Sorvane_Strategy"] == [
        "casino",
        "table",
        "currency",
        "base_unit",
        "initial_balance",
        "goal",
        "max_loss",
        "number",
        "to_addr",
        "version",
        "liveStats",
    ]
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
