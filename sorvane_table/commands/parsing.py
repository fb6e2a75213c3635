"""The tool's argument parser: an error is one line on stderr, the command's
name, what is wrong and where to look, with exit status 2; the usage is shown
by --help alone. An option is taken only as it is spelled in full (`--base`
is not `--base-unit`), and a misspelled one gets the nearest real one."""

from __future__ import annotations

import argparse
import difflib
import sys

from .exits import BAD_INPUT

UNRECOGNIZED = "unrecognized arguments: "


class ToolParser(argparse.ArgumentParser):
    def __init__(self, *args, **kwargs) -> None:
        kwargs.setdefault("allow_abbrev", False)
        super().__init__(*args, **kwargs)

    def error(self, message: str):
        self.exit(BAD_INPUT, f"{self.prog}: error: {message} (see --help)\n")

    def refuse_extra(self, extra: list[str]) -> None:
        """Arguments that no option took: an error, with the option meant
        where one is near enough."""
        if not extra:
            return
        message = UNRECOGNIZED + " ".join(extra)
        guess = self.nearest_option(extra)
        if guess is not None:
            message += f"; did you mean {guess}?"
        self.error(message)

    def nearest_option(self, extra: list[str]) -> str | None:
        """The real option nearest to the first unknown one: one that starts
        with what was typed, else the closest spelling."""
        known = [s for action in self._actions for s in action.option_strings if s.startswith("--")]
        for word in extra:
            if not word.startswith("--"):
                continue
            typed = word.split("=", 1)[0]
            starting = [s for s in known if s.startswith(typed)]
            if len(starting) == 1:
                return starting[0]
            close = difflib.get_close_matches(typed, starting or known, n=1, cutoff=0.6)
            if close:
                return close[0]
        return None


def parse(top: ToolParser, argv: list[str] | None) -> argparse.Namespace:
    """The arguments of a command line, refused by the command's own parser
    (its name in the message) when some are left over."""
    args, extra = top.parse_known_args(sys.argv[1:] if argv is None else argv)
    if extra:
        getattr(args, "parser", top).refuse_extra(extra)
    return args
