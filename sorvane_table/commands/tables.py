"""The `tables` command: the simulated casino's tables, each with its maximum
stakes, its chips, its base units and whether it plays la partage."""

from __future__ import annotations

HELP = "the tables: maximum stakes, chips, base units, la partage"
DESCRIPTION = (
    "List the simulated casino's tables: the maximum stake of every kind of bet, "
    "the chips the player can take, the base units the host offers and whether "
    "zero returns half of an even-money stake (la partage). The strategy stakes "
    "straight up and on an even-money chance, so those two maxima bound it."
)
KIND_NAMES = {  # as a player reads them
    "straight_up": "straight up",
    "split": "split",
    "street": "street",
    "corner": "corner",
    "double_street": "double street",
    "dozen_or_column": "dozen or column",
    "even_chance": "even chance",
}


def add_arguments(p) -> None:
    p.add_argument(
        "--json",
        action="store_true",
        help="print the tables as one JSON document on stdout, nothing else",
    )


def tables_document() -> dict:
    from ..model import casino
    from ..model.table import LIMIT_KINDS
    from ..runs.settings import DEFAULTS

    return {
        "casino": casino.CASINO,
        "currency": casino.CURRENCY,
        "default_table": DEFAULTS.table,
        "tables": [
            {
                "name": spec.name,
                "la_partage": spec.la_partage,
                "maximum": dict(zip(LIMIT_KINDS, spec.max_bets, strict=True)),
                "chips": list(spec.chips),
                "base_units": list(spec.base_units),
            }
            for spec in casino.TABLES.values()
        ],
    }


def table_lines(doc) -> list[str]:
    cur = doc["currency"]
    lines = [f"Tables of the {doc['casino']} casino (amounts in {cur}):"]
    for t in doc["tables"]:
        default = " (the default)" if t["name"] == doc["default_table"] else ""
        partage = (
            "la partage: zero returns half of an even-money stake"
            if t["la_partage"]
            else "no la partage: zero takes the whole even-money stake"
        )
        maxima = ", ".join(f"{KIND_NAMES[kind]} {most}" for kind, most in t["maximum"].items())
        lines += [
            "",
            f"{t['name']}{default}",
            f"  {partage}",
            f"  maximum stakes: {maxima}",
            f"  chips: {' '.join(str(c) for c in t['chips'])}",
            f"  base units: {' '.join(str(u) for u in t['base_units'])}",
        ]
    return lines


def main(args) -> int:
    from .output import emit_json

    doc = tables_document()
    if args.json:
        emit_json(doc)
    else:
        for line in table_lines(doc):
            print(line)
    return 0
