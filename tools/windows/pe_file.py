"""What a Windows loader sees of a PE file: its machine and kind, the names it
exports and the names it imports from each DLL.

A small reader of the Portable Executable format as Microsoft documents it
(COFF file header, optional header, section table, export and import
directories), enough to check a built DLL without Windows tools.
"""

from __future__ import annotations

import struct
from dataclasses import dataclass, field
from pathlib import Path

MACHINE_AMD64 = 0x8664
PE32_PLUS = 0x20B
FILE_DLL = 0x2000
EXPORT_DIRECTORY, IMPORT_DIRECTORY = 0, 1


class NotPE(ValueError):
    """The file is not a PE image."""


@dataclass
class PEFile:
    machine: int
    optional_magic: int
    characteristics: int
    exports: list[str] = field(default_factory=list)
    imports: dict[str, list[str]] = field(default_factory=dict)

    @property
    def is_dll(self) -> bool:
        return bool(self.characteristics & FILE_DLL)


@dataclass
class _Section:
    address: int
    size: int
    offset: int


class _Image:
    def __init__(self, data: bytes, sections: list[_Section]) -> None:
        self.data, self.sections = data, sections

    def offset(self, rva: int) -> int:
        for s in self.sections:
            if s.address <= rva < s.address + s.size:
                return rva - s.address + s.offset
        raise NotPE(f"address {rva:#x} lies in no section")

    def u16(self, rva: int) -> int:
        return int(struct.unpack_from("<H", self.data, self.offset(rva))[0])

    def u32(self, rva: int) -> int:
        return int(struct.unpack_from("<I", self.data, self.offset(rva))[0])

    def u64(self, rva: int) -> int:
        return int(struct.unpack_from("<Q", self.data, self.offset(rva))[0])

    def text(self, rva: int) -> str:
        start = self.offset(rva)
        return self.data[start : self.data.index(b"\0", start)].decode("ascii")


def read(path: Path) -> PEFile:
    data = path.read_bytes()
    if data[:2] != b"MZ" or len(data) < 0x40:
        raise NotPE(f"{path}: no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe : pe + 4] != b"PE\0\0":
        raise NotPE(f"{path}: no PE signature")
    machine, nsections, _, _, _, optional_size, characteristics = struct.unpack_from(
        "<HHIIIHH", data, pe + 4
    )
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    result = PEFile(machine, magic, characteristics)
    if magic != PE32_PLUS:
        return result
    ndirs = struct.unpack_from("<I", data, optional + 108)[0]
    dirs = [struct.unpack_from("<II", data, optional + 112 + 8 * k) for k in range(ndirs)]
    sections = []
    for k in range(nsections):
        at = optional + optional_size + 40 * k
        vsize, address, rawsize, offset = struct.unpack_from("<IIII", data, at + 8)
        sections.append(_Section(address, max(vsize, rawsize), offset))
    image = _Image(data, sections)
    if ndirs > EXPORT_DIRECTORY and dirs[EXPORT_DIRECTORY][0]:
        result.exports = _exports(image, dirs[EXPORT_DIRECTORY][0])
    if ndirs > IMPORT_DIRECTORY and dirs[IMPORT_DIRECTORY][0]:
        result.imports = _imports(image, dirs[IMPORT_DIRECTORY][0])
    return result


def _exports(image: _Image, rva: int) -> list[str]:
    count, names = image.u32(rva + 24), image.u32(rva + 32)
    return [image.text(image.u32(names + 4 * k)) for k in range(count)]


def _imports(image: _Image, rva: int) -> dict[str, list[str]]:
    imports: dict[str, list[str]] = {}
    while True:
        lookup, _, _, name, thunks = (image.u32(rva + 4 * k) for k in range(5))
        if name == 0:
            return imports
        table = lookup or thunks
        names = imports.setdefault(image.text(name), [])
        while entry := image.u64(table):
            # The top bit marks an import by ordinal, else the entry points to
            # a hint (two bytes) and the name.
            names.append(f"#{entry & 0xFFFF}" if entry >> 63 else image.text(entry + 2))
            table += 8
        rva += 20
