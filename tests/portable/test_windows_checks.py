"""The checks of the Windows build, on cases made here: what a DLL may export
and import, how the exports of python312.dll are read from the preprocessed
headers, and the module-definition file's format. The checks on the real
DLLs run in ./dev check-windows."""

import sys
from pathlib import Path

import pytest

from support import ROOT

sys.path.insert(0, str(ROOT / "tools" / "windows"))
import check_build  # noqa: E402
import pe_file  # noqa: E402
import python312_abi as abi  # noqa: E402

EXPORTED = {"PyLong_FromLong": abi.FUNCTION, "PyExc_TypeError": abi.DATA}


def dll(**changes) -> pe_file.PEFile:
    pe = pe_file.PEFile(
        machine=pe_file.MACHINE_AMD64,
        optional_magic=pe_file.PE32_PLUS,
        characteristics=pe_file.FILE_DLL | 0x22,
        exports=["PyInit_Sorvane"],
        imports={
            "python312.dll": ["PyLong_FromLong", "PyExc_TypeError"],
            "KERNEL32.dll": ["Sleep"],
        },
    )
    for key, value in changes.items():
        setattr(pe, key, value)
    return pe


def test_a_sound_module_has_no_fault():
    assert check_build.dll_faults(dll(), "Sorvane", EXPORTED) == []


@pytest.mark.parametrize(
    "changes, fault",
    [
        ({"machine": 0x14C}, "not x86-64"),
        ({"optional_magic": 0x10B}, "not PE32+"),
        ({"characteristics": 0x22}, "not a DLL"),
        ({"exports": ["PyInit_Sorvane", "_ZN4capi5checkEv"]}, "not just PyInit_Sorvane"),
        ({"exports": ["PyInit_Plenvik"]}, "not just PyInit_Sorvane"),
        ({"imports": {"python312.dll": ["PyLong_FromLong", "_PyLong_New"]}}, "_PyLong_New"),
        ({"imports": {"python312.dll": ["Py_Main"], "libstdc++-6.dll": ["x"]}}, "libstdc++-6"),
        ({"imports": {"python312.dll": [], "libgcc_s_seh-1.dll": []}}, "statically"),
        ({"imports": {"python312.dll": [], "libwinpthread-1.dll": []}}, "statically"),
        ({"imports": {"python312.dll": [], "python311.dll": []}}, "python311.dll"),
        ({"imports": {"KERNEL32.dll": []}}, "nothing from python312.dll"),
    ],
)
def test_each_fault_is_named(changes, fault):
    faults = check_build.dll_faults(dll(**changes), "Sorvane", EXPORTED)
    assert any(fault in f for f in faults), faults


def test_the_c_runtimes_and_the_kernel_are_allowed():
    imports = {
        "python312.dll": ["PyLong_FromLong"],
        "KERNEL32.dll": [],
        "msvcrt.dll": [],
        "VCRUNTIME140.dll": [],
        "api-ms-win-crt-runtime-l1-1-0.dll": [],
    }
    assert check_build.dll_faults(dll(imports=imports), "Sorvane", EXPORTED) == []


PREPROCESSED = """\
# 12 "Include/longobject.h"
__attribute__((dllimport)) PyObject * PyLong_FromLong(long);
extern __attribute__((dllimport)) PyTypeObject PyLong_Type;
extern __attribute__((dllimport)) int (*PyOS_InputHook)(void);
extern __attribute__((dllimport)) const char * const PyStructSequence_UnnamedField;
extern __attribute__((dllimport)) const unsigned long Py_Version;
__attribute__((dllimport)) void __attribute__((__noreturn__)) Py_Exit(int);
__attribute__((__deprecated__)) __declspec(dllimport) int
    PyOS_Legacy(const char *, ...);
extern __declspec(dllimport) PyObject *_PyTable[4];
static inline int Py_Inline(void) { return 0; }
int not_exported(void);
"""


def test_exports_are_read_from_the_declarations():
    assert abi.declared_exports(PREPROCESSED) == {
        "PyLong_FromLong": abi.FUNCTION,
        "PyLong_Type": abi.DATA,
        "PyOS_InputHook": abi.DATA,
        "PyStructSequence_UnnamedField": abi.DATA,
        "Py_Version": abi.DATA,
        "Py_Exit": abi.FUNCTION,
        "PyOS_Legacy": abi.FUNCTION,
        "_PyTable": abi.DATA,
    }


def test_the_definition_file_reads_back(tmp_path: Path):
    names = {"PyLong_FromLong": abi.FUNCTION, "PyExc_TypeError": abi.DATA}
    abi.write_def(tmp_path / "python312.def", names)
    text = (tmp_path / "python312.def").read_text()
    assert "LIBRARY python312.dll\nEXPORTS\n" in text and "PyExc_TypeError DATA\n" in text
    assert abi.read_def(tmp_path / "python312.def") == names


def test_the_projects_definition_file_marks_the_data():
    listed = abi.read_def(ROOT / "windows" / "python312.def")
    assert listed["PyExc_TypeError"] == abi.DATA and listed["PyLong_FromLong"] == abi.FUNCTION
    assert listed["_Py_NoneStruct"] == abi.DATA and "PyInit_Sorvane" not in listed


def test_a_file_that_is_no_pe_image_is_refused():
    with pytest.raises(pe_file.NotPE):
        pe_file.read(ROOT / "tools" / "windows" / "pe_file.py")
