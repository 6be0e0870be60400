"""The command line of the kit's commands that are Python programs (vrk_docs.py...): options by
argparse, operands anywhere among them, every word after "--" an operand as it is; a line one
cannot follow is refused as the kit's commands refuse one: "NAME: what is wrong", the usage line,
exit usage_error."""
import argparse
import sys

from run_verdict import EXIT

USAGE_ERROR = EXIT["usage_error"]
# A command that did nothing of what it was asked (one line says why) ends as the runner does when
# it could run nothing.
REFUSED = EXIT["not_run"]


class Refused(Exception):
    """A command line the command cannot follow; the text says why."""


class CommandLine(argparse.ArgumentParser):
    """A command's options; parse() gives them with the operands. An operand that starts with "-"
    must follow "--": before it, such a word is an option the command does not know."""

    def __init__(self, name, usage, unknown_hint=""):
        super().__init__(prog=name, usage=usage, add_help=False, allow_abbrev=False, exit_on_error=False)
        self.unknown_hint = unknown_hint
        self.missing_value = {}
        self.add_argument("operands", nargs="*")

    def add_value_option(self, option, metavar, missing, dest=None):
        """An option that takes a value; `missing` is the refusal when it is given none."""
        self.add_argument(option, metavar=metavar, dest=dest)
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

    def refuse(self, message):
        sys.stderr.write(f"{self.prog}: {message}\nusage: {self.usage}\n")
        sys.exit(USAGE_ERROR)

    def parse_or_refuse(self, argv):
        try:
            return self.parse(argv)
        except Refused as e:
            self.refuse(e)
