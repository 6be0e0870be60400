#!/usr/bin/env python3
"""The check after each plugin's link (cmake/check_plugin.py): it passes the built plugins and names
each rule a DLL breaks. The faults are real DLLs of this build, or copies of a plugin with one
field changed. Usage: check_plugin_test.py BIN_DIR, with cmake/ on PYTHONPATH (tests/CMakeLists.txt sets it)."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import check_plugin

BIN_DIR = sys.argv[1]
CHECK = os.path.abspath(check_plugin.__file__)


def run_check(dll, *libraries):
    result = subprocess.run([sys.executable, CHECK, dll, *libraries], capture_output=True, text=True)
    return result.returncode, result.stderr


def patched_copy(directory, name, patch):
    """A copy of the plugin `name` with `patch(bytearray, image)` applied."""
    path = os.path.join(directory, name)
    shutil.copy(os.path.join(BIN_DIR, name), path)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    patch(data, check_plugin.Image(bytes(data)))
    with open(path, "wb") as f:
        f.write(data)
    return path


def clear_no_seh(data, _):
    optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
    flags = struct.unpack_from("<H", data, optional + 70)[0]
    struct.pack_into("<H", data, optional + 70, flags & ~check_plugin.DLLCHARACTERISTICS_NO_SEH)


def import_from_msvcrt(data, image):
    """Renames the first imported DLL to msvcrt.dll, in its own space."""
    name = image.imported_dlls()[0]
    assert len(name) >= len("msvcrt.dll"), name
    at = data.index(name.encode() + b"\0")
    data[at:at + len(name) + 1] = b"msvcrt.dll".ljust(len(name), b"\0") + b"\0"


class PluginCheck(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.directory)

    def test_the_built_plugins_pass(self):
        for dll, libraries in [("VRKWindowPlugin.dll", ["user32"]), ("VRKMenuPlugin.dll", ["user32", "kernel32"]),
                               ("VRKCFPlugin.dll", []), ("VRKCarbonEventsPlugin.dll", [])]:
            with self.subTest(dll=dll):
                self.assertEqual(run_check(os.path.join(BIN_DIR, dll), *libraries), (0, ""))

    def test_each_broken_rule_is_named(self):
        cases = [
            (os.path.join(BIN_DIR, "broken_no_entry.dll"), [],
             "exports ['NotTheEntryPoint'], not REALPluginMain alone"),
            (os.path.join(BIN_DIR, "VRKMenuPlugin.dll"), ["user32"],
             "imports KERNEL32.dll, which is not among its import libraries (user32): "
             "name it in vrk_add_plugin(... IMPORT_LIBRARIES kernel32)"),
            (os.path.join(BIN_DIR, "broken_two_exports.dll"), [],
             "exports ['Extra', 'REALPluginMain'], not REALPluginMain alone"),
            (os.path.join(BIN_DIR, "hostile_missing_import.dll"), ["kernel32"], "imports absent_dependency.dll"),
            (patched_copy(self.directory, "VRKWindowPlugin.dll", import_from_msvcrt), ["user32"],
             "imports the runtime DLL msvcrt.dll"),
            (patched_copy(self.directory, "VRKCFPlugin.dll", clear_no_seh), [], "does not declare NO_SEH"),
            (CHECK, [], "cannot be read: not a PE image"),
        ]
        for dll, libraries, says in cases:
            with self.subTest(dll=os.path.basename(dll), says=says):
                status, errors = run_check(dll, *libraries)
                self.assertEqual(status, 1)
                self.assertIn(says, errors)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
