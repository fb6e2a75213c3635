# Signatures of the Sorvane strategy engine, for editors and type checkers.
# The host modules Corvello and Live_Graph must be importable first.
from os import PathLike
from typing import Any

def read_data_from_file(file_path: str | PathLike[str], /) -> Any:
    """The host's saved form data (parsed JSON), or None for an empty file."""

def process_sorvane_data(data: Any, /) -> list[float]:
    """The progression saved in the form field 'sorvane_progression'."""

def Sorvane_Strategy(
    casino: str,
    table: str,
    currency: Any,
    base_unit: float,
    initial_balance: float,
    goal: float,
    max_loss: float,
    number: float | str | list[Any] | tuple[Any, ...],
    to_addr: Any,
    version: Any,
    liveStats: object,
) -> None:
    """Play the strategy live on one table until a stop; number 0 reads the
    progression from the host's settings file."""

def Sorvane_Simulator(
    base_unit: float, initial_balance: float, goal: float, max_loss: float
) -> str:
    """One simulated run: "yes" when it reaches the goal, else "no"."""

def Sorvane_Percentage(
    base_unit: float,
    initial_balance: float,
    goal: float,
    max_loss: float,
    username: Any,
    already_checked: object,
) -> float:
    """The percentage of 1000 simulated runs that reach the goal."""

def Sorvane_Optimal_Base_Unit(
    casino: str,
    table: str,
    currency: Any,
    initial_balance: float,
    goal: float,
    max_loss: float,
    username: Any,
) -> tuple[float, float]:
    """The table's base unit with the best estimate, and that estimate."""
