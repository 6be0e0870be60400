#!/usr/bin/env python3
"""Checks a freshly linked plugin DLL against the rules every plugin keeps, and names each rule it
breaks (exit status 1):

  - a 32-bit x86 DLL;
  - one export, REALPluginMain, undecorated;
  - DLLs imported: only those of the import libraries the build names (no C or C++ runtime DLL);
  - no exception handlers declared (the image says so: NO_SEH).

Usage: check_plugin.py PLUGIN.dll [IMPORT_LIBRARY...]   (import libraries as linked: user32 ...)
"""
import struct
import sys

MACHINE_I386 = 0x14C
PE32_MAGIC = 0x10B
IMAGE_FILE_DLL = 0x2000
DLLCHARACTERISTICS_NO_SEH = 0x0400
EXPORT_DIRECTORY, IMPORT_DIRECTORY = 0, 1
RUNTIME_DLL_PREFIXES = ("msvcr", "msvcp", "ucrtbase", "api-ms-win-crt-", "vcruntime", "libgcc", "libstdc++",
                        "libwinpthread", "libc++", "libunwind")


class Image:
    def __init__(self, data):
        self.data = data
        pe = self.word(0x3C)
        if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        (self.machine, sections, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.dll_characteristics = struct.unpack_from("<H", data, optional + 70)[0]
        directories = struct.unpack_from("<I", data, optional + 92)[0]
        self.directories = [struct.unpack_from("<II", data, optional + 96 + 8 * i) for i in range(directories)]
        table = optional + optional_size
        self.sections = [struct.unpack_from("<IIII", data, table + 40 * i + 8) for i in range(sections)]

    def word(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def offset_of(self, rva):
        for virtual_size, address, raw_size, raw_offset in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_offset + rva - address
        raise ValueError(f"address {rva:#x} lies in no section")

    def text_at(self, rva):
        start = self.offset_of(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("latin-1")

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def export_names(self):
        rva, size = self.directory(EXPORT_DIRECTORY)
        if size == 0:
            return []
        at = self.offset_of(rva)
        count, names = self.word(at + 24), self.word(at + 32)
        return [self.text_at(self.word(self.offset_of(names) + 4 * i)) for i in range(count)]

    def imported_dlls(self):
        rva, size = self.directory(IMPORT_DIRECTORY)
        dlls = []
        if size == 0:
            return dlls
        at = self.offset_of(rva)
        while any(struct.unpack_from("<5I", self.data, at)):
            dlls.append(self.text_at(self.word(at + 12)))
            at += 20
        return dlls


def problems_of(image, import_libraries):
    if image.machine != MACHINE_I386 or image.magic != PE32_MAGIC or not image.characteristics & IMAGE_FILE_DLL:
        return ["not a 32-bit x86 DLL"]
    found = []
    exports = image.export_names()
    if exports != ["REALPluginMain"]:
        found.append(f"exports {exports or 'nothing'}, not REALPluginMain alone")
    allowed = {library.lower() + ".dll" for library in import_libraries}
    for dll in image.imported_dlls():
        if dll.lower().startswith(RUNTIME_DLL_PREFIXES):
            found.append(f"imports the runtime DLL {dll}: a plugin links no C or C++ runtime")
        elif dll.lower() not in allowed:
            library = dll.lower().removesuffix(".dll")
            named = " ".join(import_libraries) or "none"
            found.append(f"imports {dll}, which is not among its import libraries ({named}):"
                         f" name it in vrk_add_plugin(... IMPORT_LIBRARIES {library})")
    if not image.dll_characteristics & DLLCHARACTERISTICS_NO_SEH:
        found.append("does not declare NO_SEH (link with -Wl,--no-seh)")
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    path = argv[1]
    try:
        with open(path, "rb") as f:
            found = problems_of(Image(f.read()), argv[2:])
    except (OSError, ValueError, struct.error) as error:
        found = [f"cannot be read: {error}"]
    for problem in found:
        print(f"{path}: {problem}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
