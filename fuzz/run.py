"""Coverage-guided fuzzing of the native modules and the table tool's parsers.

    ./dev fuzz [TARGET] [--seconds N] [--replay FILE]

./dev fuzz runs every target in turn (or the one named) with the modules
built for fuzzing and the sanitizers' environment, and fails when any target
finds a fault.

The target's module in this folder has `test_one_input(data)`. A pure
Python target imports the code it fuzzes under atheris's instrumentation;
the native targets are followed through the C++'s own coverage, which the
fuzzing build reports to libFuzzer. New inputs go to a working corpus in the build
folder, read together with the seeds in fuzz/corpus/TARGET; an input that
makes the target fail is written to fuzz-findings/TARGET/. `--replay FILE`
runs one such input again and shows what it did.

libFuzzer also follows the values compared (value profiling), so a path
behind a comparison with a number is found step by step, and inserts the
tokens of fuzz/dictionaries/TARGET.dict where there is one.
"""

from __future__ import annotations

import argparse
import importlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, ROOT)

from sorvane_table.host.locate import build_dir  # noqa: E402

TARGETS = (
    "settings",
    "simulator",
    "live_run",
    "installer",
    "reimport",
    "table_inputs",
    "chain_kernel",
)
# One input that takes longer than this is a finding (a hang).
INPUT_TIMEOUT_S = 20


def parse(argv: list[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="./dev fuzz", description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter
    )
    parser.add_argument("target", nargs="?", choices=TARGETS, help="one of: " + ", ".join(TARGETS))
    parser.add_argument("--list", action="store_true", help="print the targets' names")
    parser.add_argument("--seconds", type=int, default=60, help="how long to fuzz (default 60)")
    parser.add_argument("--replay", metavar="FILE", help="run this one input and show its report")
    parser.add_argument("--work", metavar="DIR", help="the working corpus (new inputs go there)")
    return parser.parse_args(argv)


def libfuzzer_args(args: argparse.Namespace) -> list[str]:
    if args.replay:
        return [sys.argv[0], f"-timeout={INPUT_TIMEOUT_S}", args.replay]
    seeds = os.path.join(HERE, "corpus", args.target)
    work = args.work or os.path.join(build_dir(), "fuzz-corpus", args.target)
    findings = os.path.join(ROOT, "fuzz-findings", args.target)
    for folder in (work, findings):
        os.makedirs(folder, exist_ok=True)
    dictionary = os.path.join(HERE, "dictionaries", f"{args.target}.dict")
    extra = [f"-dict={dictionary}"] if os.path.exists(dictionary) else []
    return [
        sys.argv[0],
        work,
        seeds,
        f"-max_total_time={args.seconds}",
        f"-timeout={INPUT_TIMEOUT_S}",
        "-rss_limit_mb=4096",
        "-max_len=4096",
        f"-artifact_prefix={findings}{os.sep}",
        "-print_final_stats=1",
        "-use_value_profile=1",
        *extra,
    ]


def main(argv: list[str]) -> None:
    args = parse(argv)
    if args.list or not args.target:
        print("\n".join(TARGETS))
        return
    import atheris

    target = importlib.import_module(f"fuzz.{args.target}")
    atheris.Setup(libfuzzer_args(args), target.test_one_input)
    atheris.Fuzz()


if __name__ == "__main__":
    main(sys.argv[1:])
