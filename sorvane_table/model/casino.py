"""The simulated casino: its name, currency and tables."""

from __future__ import annotations

import dataclasses

from .table import TableSpec

CASINO = "Talvori"
CURRENCY = "EUR"
DEFAULT_TABLE = "Talvori Simulator"

# The engine counts "Talvori Simulator" as a la partage table whatever the host
# says, so that table must play la partage here too.
TABLES = {
    spec.name: spec
    for spec in (
        TableSpec("Talvori Simulator", (50, 100, 150, 200, 300, 750, 1000), la_partage=True),
        TableSpec("French Roulette", (100, 200, 300, 400, 600, 1500, 2500), la_partage=True),
        TableSpec("European Roulette", (25, 50, 75, 100, 150, 400, 500), la_partage=False),
    )
}


def table_spec(name: str, double_control: bool = True) -> TableSpec:
    try:
        spec = TABLES[name]
    except KeyError:
        raise KeyError(f"no table named {name!r}; the tables are {', '.join(TABLES)}") from None
    return dataclasses.replace(spec, double_control=double_control)


def la_partage_names() -> list[str]:
    return [name for name, spec in TABLES.items() if spec.la_partage]
