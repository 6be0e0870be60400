"""The command line of the kit's commands that are Python programs (vrk_docs.py...): options by
argparse, operands anywhere among them, every word after "--" an operand as it is; a line one
cannot follow is refused as the kit's commands refuse one: "NAME: what is wrong", the usage line,
exit usage_error. --help prints the usage, what the command does, its options and its exit
status, and exits 0."""
import argparse
import sys
import textwrap

from run_verdict import EXIT

USAGE_ERROR = EXIT["usage_error"]
# A command that did nothing of what it was asked (one line says why) ends as the runner does when
# it could run nothing.
REFUSED = EXIT["not_run"]


class HelpFormatter(argparse.HelpFormatter):
    """argparse's help, its lines broken at spaces only: an option's name (--no-sandbox) or a
    program's (plugin-inspect) is never split across two lines."""

    def _split_lines(self, text, width):
        return textwrap.wrap(self._whitespace_matcher.sub(" ", text).strip(), width,
                             break_on_hyphens=False, break_long_words=False)

    def _fill_text(self, text, width, indent):
        return textwrap.fill(self._whitespace_matcher.sub(" ", text).strip(), width, initial_indent=indent,
                             subsequent_indent=indent, break_on_hyphens=False, break_long_words=False)


class Refused(Exception):
    """A command line the command cannot follow; the text says why."""


class CommandLine(argparse.ArgumentParser):
    """A command's options; parse() gives them with the operands. An operand that starts with "-"
    must follow "--": before it, such a word is an option the command does not know."""

    def __init__(self, name, usage, description, epilog, unknown_hint=""):
        super().__init__(prog=name, usage=usage, description=description, epilog=epilog, add_help=False,
                         allow_abbrev=False, exit_on_error=False, formatter_class=HelpFormatter)
        self.unknown_hint = unknown_hint
        self.missing_value = {}
        self.add_argument("operands", nargs="*", help=argparse.SUPPRESS)
        self.add_argument("-h", "--help", action="store_true", help="print this help and exit 0")

    def add_value_option(self, option, metavar, missing, help, dest=None):
        """An option that takes a value; `missing` is the refusal when it is given none."""
        self.add_argument(option, metavar=metavar, dest=dest, help=help)
        self.missing_value[option] = missing

    def error(self, message):
        raise Refused(message)

    def parse(self, argv):
        """(the options, the operands in the order given); Refused for a line it cannot follow."""
        before, after = (argv[:argv.index("--")], argv[argv.index("--") + 1:]) if "--" in argv else (argv, [])
        try:
            args, unknown = self.parse_known_intermixed_args(before)
        except argparse.ArgumentError as e:
            raise Refused(self.missing_value.get(e.argument_name) or f"{e.argument_name}: {e.message}")
        unknown += [word for word in args.operands if word.startswith("-")]
        if unknown:
            first = next(word for word in before if word in unknown)
            raise Refused(f"unknown option {first}{self.unknown_hint}")
        return args, args.operands + after

    def print_help(self, file=None):
        # argparse would drop a failed write (into a full disk or a closed pipe): it is an error.
        (file or sys.stdout).write(self.format_help())
        (file or sys.stdout).flush()

    def refuse(self, message):
        sys.stderr.write(f"{self.prog}: {message}\nusage: {self.usage}\n")
        sys.exit(USAGE_ERROR)

    def parse_or_refuse(self, argv):
        """The options and operands; where -h or --help is among the options, the help, exit 0."""
        options = argv[:argv.index("--")] if "--" in argv else argv
        if "-h" in options or "--help" in options:
            try:
                self.print_help()
            except OSError:
                sys.stderr.write(f"{self.prog}: could not write the help to standard output\n")
                sys.exit(EXIT["report_unwritten"])
            sys.exit(EXIT["printed"])
        try:
            return self.parse(argv)
        except Refused as e:
            self.refuse(e)
