"""The program bin/vrk-new-plugin runs (its header says what the command makes): the project
template beside this file (template/), each file's words filled in, copied into the new
project's folder with the template file's mode."""
import os
import re
import stat
import sys

from command_line import REFUSED, CommandLine

NAME = "vrk-new-plugin"
HERE = os.path.dirname(os.path.abspath(__file__))
KIT = os.path.dirname(os.path.dirname(HERE))
TEMPLATE = os.path.join(HERE, "template")
VERSION_FILE = os.path.join(KIT, "lib", "cmake", "VRKPluginKit", "VRKPluginKitConfigVersion.cmake")
IDENTIFIER = re.compile(r"[A-Z][A-Za-z0-9]*")
# In the template's texts @WORD@ stands for a word; in its file names, FILE and PLUGIN do.
TEXT_WORD = re.compile(rb"@(NAME|CLASS|STEM|FILE|MACRO|PLUGIN|KIT|KIT_VERSION)@")
PATH_WORD = re.compile(rb"FILE|PLUGIN")


def die(message):
    sys.stderr.write(f"{NAME}: {message}\n")
    sys.exit(REFUSED)


def words(name, class_name, kit, kit_version):
    """The words the template is written with, for NAME = Library and CLASS = ShelfBookVRK: Library,
    ShelfBookVRK, shelfBook (the records' stem: the class name in lower camel case without a run of
    two or more capitals at its end), SHELF_BOOK (the tables' list macros), library (the files and
    targets), LibraryPlugin (the DLL), the kit's folder as one shell word in single quotes (the new
    project's script/lib.sh reads it as data) and the kit's major.minor version; each as bytes."""
    stem = re.sub(r"([a-z0-9])[A-Z]{2,}\Z", r"\1", class_name, count=1)
    stem = stem[:1].lower() + stem[1:]
    quoted_kit = b"'" + os.fsencode(kit).replace(b"'", b"'\\''") + b"'"
    return {b"NAME": name.encode(), b"CLASS": class_name.encode(), b"STEM": stem.encode(),
            b"FILE": (name[:1].lower() + name[1:]).encode(),
            b"MACRO": re.sub(r"([a-z0-9])([A-Z])", r"\1_\2", stem).upper().encode(),
            b"PLUGIN": (name + "Plugin").encode(), b"KIT": quoted_kit, b"KIT_VERSION": kit_version.encode()}


def kit_version():
    """The kit's major.minor version, from its CMake package's version file."""
    try:
        with open(VERSION_FILE, encoding="utf-8", errors="replace") as f:
            found = re.search(r'^set\(PACKAGE_VERSION "([0-9]+\.[0-9]+)\.', f.read(), re.M)
    except OSError:
        found = None
    if not found:
        die("cannot read the kit's version")
    return found.group(1)


def template_files():
    """The template's files (regular files only), as paths below it, in the order of their bytes."""
    found = []
    for folder, _, names in os.walk(TEMPLATE):
        for name in names:
            path = os.path.join(folder, name)
            if stat.S_ISREG(os.lstat(path).st_mode):
                found.append(os.path.relpath(path, TEMPLATE))
    return sorted(found, key=os.fsencode)


def occupied(folder):
    """Whether the folder holds anything (a file in its place counts as holding it)."""
    if not os.path.exists(folder):
        return False
    if not os.path.isdir(folder):
        return True
    try:
        return bool(os.listdir(folder))
    except OSError as e:
        die(f"cannot read {folder}: {e.strerror}")


def make(folder, fill):
    """Writes each template file into the folder, its words filled in, its path's words too."""
    os.makedirs(folder, exist_ok=True)
    for relative in template_files():
        source = os.path.join(TEMPLATE, relative)
        target = os.path.join(folder, os.fsdecode(PATH_WORD.sub(lambda m: fill[m.group(0)], os.fsencode(relative))))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(source, "rb") as f:
            text = f.read()
        with open(target, "wb") as f:
            f.write(TEXT_WORD.sub(lambda m: fill[m.group(1)], text))
        os.chmod(target, stat.S_IMODE(os.stat(source).st_mode))


def command_line():
    line = CommandLine(
        NAME, "vrk-new-plugin [--class CLASS] [--] NAME [DIR]",
        description="Writes a new plugin project into DIR (default: NAME in lower case; new or empty), ready to "
                    "build and test with this kit: the plugin NAMEPlugin.dll with one class, its notes file, its "
                    "test in the test host, a README, script/bootstrap, script/test and .ci/run. NAME is a "
                    "capital letter, then letters and digits (Library). The records' stem is the class name in "
                    "lower camel case without a run of two or more capitals at its end (shelfBook for "
                    "ShelfBookVRK).",
        epilog="The exit status is 0 when the project is made; 1 when it is not, a line saying why; 2 for a "
               "command line it cannot follow. An operand that starts with '-' must follow '--'.",
        unknown_hint=' (an operand that starts with "-" follows "--")')
    line.add_value_option("--class", "CLASS", "--class names the class", "the plugin's class (default: NAME)",
                          dest="class_name")
    return line


def main(argv):
    line = command_line()
    args, operands = line.parse_or_refuse(argv)
    if not 1 <= len(operands) <= 2:
        line.refuse("name the plugin, and at most one folder")
    name = operands[0]
    class_name = args.class_name or name
    if not IDENTIFIER.fullmatch(name):
        die(f"NAME is a capital letter, then letters and digits (not '{name}')")
    if not IDENTIFIER.fullmatch(class_name):
        die(f"CLASS is a class name: a capital letter, then letters and digits (not '{class_name}')")
    folder = operands[1] if len(operands) > 1 else name.lower()
    if occupied(folder):
        die(f"{folder} exists and is not empty")
    if not os.path.isdir(TEMPLATE):
        die(f"no project template in {TEMPLATE}")
    if "\n" in KIT:
        die("the kit's path holds a line break, which the new project cannot store: move the kit")
    fill = words(name, class_name, KIT, kit_version())
    try:
        make(folder, fill)
    except OSError as e:
        die(f"cannot write {e.filename}: {e.strerror}")
    plugin = fill[b"PLUGIN"].decode()
    print(f"made {folder}: the plugin {plugin}.dll with the class {class_name}, its notes file and test")
    print(f"next:  cd {folder} && script/bootstrap && script/test")


if __name__ == "__main__":
    main(sys.argv[1:])
