"""What a caller sees of Plenvik: its names in order, the snippets byte for
byte, the functions' names, documentation and argument rules."""

import os

import pytest

from support.snippets import CODE1, CODE2, CODE3, CODE4

INSERTION = ["add_code_after_line", "add_code_after_two_lines", "add_code_after_three_lines"]
REMOVAL = ["delete_blocks_from_html_file", "delete_blocks_from_js_file"]

HTML_DOC = (
    "\n"
    "    Removes all blocks of code in an HTML file starting with any marker in start_markers\n"
    "    until the corresponding closing tag.\n"
    "    \n"
    "    :param file_path: Path to the HTML file.\n"
    "    :param start_markers: List of start markers that signify the beginning of a block to "
    "remove.\n"
    "    "
)
JS_DOC = (
    "\n"
    "    Removes all blocks of code in a file starting with any marker in start_markers until the "
    "next closing brace.\n"
    "    \n"
    "    :param file_path: Path to the JavaScript file.\n"
    "    :param start_markers: List of start markers that signify the beginning of a block to "
    "remove.\n"
    "    "
)


def test_names_are_bound_in_order(plenvik):
    names = [n for n in vars(plenvik) if not n.startswith("__")]
    assert names == [
        "os",
        "sys",
        *INSERTION,
        *REMOVAL,
        "code1",
        "code2",
        "code3",
        "code4",
        "base_path",
        "file_path_html",
        "file_path_js",
    ]
    assert plenvik.os is os and plenvik.sys.modules["Plenvik"] is plenvik


def test_paths_point_into_the_module_folder(plenvik):
    folder = os.path.dirname(os.path.abspath(plenvik.__file__))
    assert plenvik.base_path == folder
    assert plenvik.file_path_html == os.path.join(folder, "index.html")
    assert plenvik.file_path_js == os.path.join(folder, "scripts.js")


def test_import_without_host_files_reports_each_call(plenvik_import):
    plenvik, printed = plenvik_import
    missing = "An error occurred: [Errno 2] No such file or directory: "
    assert printed.splitlines() == [
        missing + repr(plenvik.file_path_html),
        missing + repr(plenvik.file_path_html),
        missing + repr(plenvik.file_path_js),
        missing + repr(plenvik.file_path_js),
    ]


def test_snippets_byte_for_byte(plenvik):
    assert (plenvik.code1, plenvik.code2, plenvik.code3, plenvik.code4) == (
        CODE1,
        CODE2,
        CODE3,
        CODE4,
    )
    assert all(
        type(code) is str for code in (plenvik.code1, plenvik.code2, plenvik.code3, plenvik.code4)
    )


def test_function_names_module_and_documentation(plenvik):
    for name in INSERTION + REMOVAL:
        function = getattr(plenvik, name)
        assert (function.__name__, function.__module__) == (name, "Plenvik")
    for name in INSERTION:
        assert getattr(plenvik, name).__doc__ is None
    assert plenvik.delete_blocks_from_html_file.__doc__ == HTML_DOC
    assert plenvik.delete_blocks_from_js_file.__doc__ == JS_DOC


def insertion_shape(file_path, code_to_add, target_line):
    pass


def removal_shape(file_path, start_markers):
    pass


CALLS = [
    ((), {}),
    (("p",), {}),
    (("p", "c"), {}),
    (("p", "c", "t", "x"), {}),
    (("p", "c", "t", "x", "y"), {}),
    ((), {"file_path": "p"}),
    (("p",), {"file_path": "p"}),
    (("p", "c", "t"), {"z": 1}),
    (("p", "c", "t"), {"target_line": "t"}),
    (("p", "c", "t", "x"), {"code_to_add": "c"}),
    ((), {"start_markers": [], "file_path": "p", "other": 1}),
    (("p", "m"), {"start_markers": []}),
    (("p", "m", "x"), {}),
]


def type_error_of(function, args, kwargs):
    try:
        function(*args, **kwargs)
    except TypeError as error:
        return str(error)
    return None


@pytest.mark.parametrize("args, kwargs", CALLS)
def test_argument_errors_word_as_a_plain_def(plenvik, capsys, args, kwargs):
    for names, shape in ((INSERTION, insertion_shape), (REMOVAL, removal_shape)):
        for name in names:
            shape.__name__ = shape.__qualname__ = name
            expected = type_error_of(shape, args, kwargs)
            if expected is None:
                continue
            expected = expected.replace(f"{shape.__qualname__}()", f"{name}()")
            assert type_error_of(getattr(plenvik, name), args, kwargs) == expected
    assert capsys.readouterr().out == ""


def test_arguments_by_keyword_in_any_order(plenvik, tmp_path):
    path = tmp_path / "page.html"
    path.write_text("anchor\nB\n")
    plenvik.add_code_after_two_lines(target_line="anchor", code_to_add="T\n", file_path=str(path))
    assert path.read_text() == "anchor\nB\nT\nB\n"
    plenvik.delete_blocks_from_js_file(start_markers=["T"], file_path=str(path))
    assert path.read_text() == "anchor\nB\nB\n"


def test_an_argument_error_runs_nothing(plenvik, tmp_path):
    path = tmp_path / "page.html"
    path.write_text("anchor\n")
    with pytest.raises(TypeError):
        plenvik.add_code_after_line(str(path), "T", "anchor", extra=1)
    with pytest.raises(TypeError):
        plenvik.delete_blocks_from_html_file(str(path), [""], "surplus")
    assert path.read_text() == "anchor\n"
