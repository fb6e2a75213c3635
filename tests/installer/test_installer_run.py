"""Importing Plenvik installs the strategy into the host's page and script:
each test imports it in a child interpreter from a host folder of its own."""

import os
import textwrap

import pytest

from support import plenvik as plenvik_support
from support.plenvik import HOST_UI, host_folder, import_plenvik, on_disk, snapshot
from support.snippets import ANCHOR1, ANCHOR2, ANCHOR3, ANCHOR4, CODE1, CODE2, CODE3, CODE4

PAGE = (HOST_UI / "index.html").read_text()
SCRIPT = (HOST_UI / "scripts.js").read_text()
TESSALY_LINE = " " * 44 + ANCHOR1 + "\n"
ORBENNE_END = ANCHOR2 + "\n" + " " * 36 + "</div>\n"
ORBENNE_ELSE_END = " " * 12 + ANCHOR4 + "\n        }\n    });\n}\n"


def installed_page(page=PAGE):
    """The page as the four calls leave it."""
    page = page.replace(TESSALY_LINE, TESSALY_LINE[:-1] + CODE1, 1)
    return page.replace(ORBENNE_END, ORBENNE_END + CODE2 + " " * 36 + "</div>\n", 1)


def installed_script(script=SCRIPT):
    script = script.replace(ANCHOR3 + "\n", ANCHOR3 + CODE3, 1)
    closing = ORBENNE_ELSE_END[ORBENNE_ELSE_END.index("\n") + 1 :]
    return script.replace(ORBENNE_ELSE_END, ORBENNE_ELSE_END + CODE4 + closing, 1)


def test_the_fixture_holds_every_anchor_where_the_installer_expects_it():
    assert PAGE.count(TESSALY_LINE) == 1 and PAGE.count(ORBENNE_END) == 1
    assert SCRIPT.count(ANCHOR3 + "\n") == 1 and SCRIPT.count(ORBENNE_ELSE_END) == 1
    assert installed_page() != PAGE and installed_script() != SCRIPT


def test_first_run_installs_and_a_second_run_changes_nothing(tmp_path):
    host_folder(tmp_path)
    styles = (tmp_path / "styles.css").read_bytes()
    first = import_plenvik(tmp_path)
    assert first.stdout == ""
    assert (tmp_path / "index.html").read_bytes() == on_disk(installed_page())
    assert (tmp_path / "scripts.js").read_bytes() == on_disk(installed_script())
    assert (tmp_path / "styles.css").read_bytes() == styles
    installed = snapshot(tmp_path)
    second = import_plenvik(tmp_path)
    assert second.stdout == ""
    assert snapshot(tmp_path) == installed
    page = (tmp_path / "index.html").read_text()
    assert page.count('id="sorvane_progression"') == 1
    assert page.count('<option value="Sorvane">') == 1


def test_a_crlf_host_is_installed_once(tmp_path):
    host_folder(tmp_path)
    for name in ("index.html", "scripts.js"):
        path = tmp_path / name
        path.write_bytes(path.read_bytes().replace(b"\n", b"\r\n"))
    import_plenvik(tmp_path)
    assert (tmp_path / "index.html").read_bytes() == on_disk(installed_page())
    installed = snapshot(tmp_path)
    assert import_plenvik(tmp_path).stdout == ""
    assert snapshot(tmp_path) == installed


def test_an_earlier_partial_install_is_completed(tmp_path):
    host_folder(tmp_path)
    (tmp_path / "index.html").write_text(PAGE.replace(TESSALY_LINE, TESSALY_LINE[:-1] + CODE1))
    (tmp_path / "scripts.js").write_text(installed_script())
    assert import_plenvik(tmp_path).stdout == ""
    assert (tmp_path / "index.html").read_text() == installed_page()
    assert (tmp_path / "scripts.js").read_text() == installed_script()


def test_repeated_import_in_one_process_edits_nothing(tmp_path):
    host_folder(tmp_path)
    result = import_plenvik(
        tmp_path,
        after=textwrap.dedent(f"""
        import shutil, sys
        first = Plenvik
        for name in ("index.html", "scripts.js"):
            shutil.copyfile({str(HOST_UI)!r} + "/" + name, name)
        import Plenvik
        del sys.modules["Plenvik"]
        import Plenvik
        print(Plenvik is first)
    """),
    )
    assert result.stdout == "True\n"
    assert (tmp_path / "index.html").read_text() == PAGE
    assert (tmp_path / "scripts.js").read_text() == SCRIPT


def test_missing_page_is_reported_twice_and_the_script_still_edited(tmp_path):
    host_folder(tmp_path)
    (tmp_path / "index.html").unlink()
    result = import_plenvik(tmp_path)
    page = os.path.join(str(tmp_path), "index.html")
    assert (
        result.stdout == f"An error occurred: [Errno 2] No such file or directory: {page!r}\n" * 2
    )
    assert (tmp_path / "scripts.js").read_text() == installed_script()


@pytest.mark.parametrize(
    "make_unreadable, error",
    [
        (lambda p: (p.unlink(), p.mkdir()), "[Errno 21] Is a directory: "),
        (lambda p: p.write_bytes(p.read_bytes() + b"\xff\xfe\x81\n"), "codec can't decode byte"),
    ],
)
def test_a_page_that_cannot_be_read_for_the_check_still_gets_the_calls(
    tmp_path, make_unreadable, error
):
    host_folder(tmp_path)
    page = tmp_path / "index.html"
    make_unreadable(page)
    before = snapshot(tmp_path)
    result = import_plenvik(tmp_path)
    if error.startswith("codec") and result.stdout == "":
        pytest.skip("the default encoding decodes every byte")
    lines = result.stdout.splitlines()
    assert len(lines) == 2 and all(
        line.startswith("An error occurred: ") and error in line for line in lines
    )
    assert {k: v for k, v in snapshot(tmp_path).items() if k != "scripts.js"} == {
        k: v for k, v in before.items() if k != "scripts.js"
    }
    assert (tmp_path / "scripts.js").read_text() == installed_script()


def test_anchor_1_needs_its_trailing_blank(tmp_path):
    host_folder(tmp_path)
    (tmp_path / "index.html").write_text(PAGE.replace(ANCHOR1, ANCHOR1.rstrip()))
    result = import_plenvik(tmp_path)
    assert result.stdout == f"Target line '{ANCHOR1}' not found in file. Code not added.\n"
    page = (tmp_path / "index.html").read_text()
    assert CODE1 not in page and CODE2 in page
    assert (tmp_path / "scripts.js").read_text() == installed_script()


@pytest.mark.parametrize("indent, matched", [(39, False), (40, True), (44, True)])
def test_anchor_2_needs_forty_blanks_of_indentation(tmp_path, indent, matched):
    host_folder(tmp_path)
    (tmp_path / "index.html").write_text(PAGE.replace(ANCHOR2, " " * indent + ANCHOR2.lstrip()))
    result = import_plenvik(tmp_path)
    page = (tmp_path / "index.html").read_text()
    assert (CODE2 in page) == matched
    assert result.stdout == (
        "" if matched else f"Target line '{ANCHOR2}' not found in file. Code not added.\n"
    )


def test_a_frozen_host_is_installed_in_its_unpack_folder(tmp_path):
    module_folder = host_folder(tmp_path / "module")
    unpacked = plenvik_support.place_host_ui(tmp_path / "unpacked")
    untouched = snapshot(module_folder)
    result = import_plenvik(
        module_folder,
        before=f"import sys; sys._MEIPASS = {str(unpacked)!r}",
        after="print(Plenvik.base_path, Plenvik.file_path_html)",
    )
    assert result.stdout == f"{unpacked} {unpacked / 'index.html'}\n"
    assert (unpacked / "index.html").read_text() == installed_page()
    assert (unpacked / "scripts.js").read_text() == installed_script()
    assert snapshot(module_folder) == untouched


def test_an_unexpected_error_reading_the_frozen_folder_ends_the_import(tmp_path):
    host_folder(tmp_path)
    result = plenvik_support.run_python(
        tmp_path,
        textwrap.dedent("""
        import sys, types

        class BrokenSys(types.ModuleType):
            @property
            def _MEIPASS(self):
                raise ValueError("unpack folder unreadable")

        real = sys.modules["sys"]
        sys.modules["sys"] = BrokenSys("sys")
        try:
            import Plenvik
        except ValueError as error:
            print("raised", error, "Plenvik" in sys.modules)
        finally:
            sys.modules["sys"] = real
        with open("index.html") as page, open("scripts.js") as script:
            print(page.read() == {PAGE!r} and script.read() == {SCRIPT!r})
        import Plenvik
        print(Plenvik.base_path)
    """)
        .replace("{PAGE!r}", repr(PAGE))
        .replace("{SCRIPT!r}", repr(SCRIPT)),
    )
    assert result.returncode == 0, result.stderr
    # The failed import touched nothing and left no module: the next import
    # in the same process runs the installer from the start.
    assert result.stdout == f"raised unpack folder unreadable False\nTrue\n{tmp_path}\n"
    assert (tmp_path / "index.html").read_text() == installed_page()
    assert (tmp_path / "scripts.js").read_text() == installed_script()
