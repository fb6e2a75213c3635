"""Why a run stopped, told from the spins the table settled and the balance
curve the engine drew; and the line the tool prints for each settled spin."""

import io

import pytest

from sorvane_table.commands.play_one import spin_printer
from sorvane_table.model.clock import VirtualClock
from sorvane_table.model.ledger import SettledSpin
from sorvane_table.runs.one_run import play_once
from sorvane_table.runs.settings import RunSettings
from sorvane_table.runs.stakes import Bounds, Stake, stop_before
from sorvane_table.runs.stop import progression_step, stop_of

# One spin that backs "even" and the numbers 0, 1, 3, ...: 7 loses, 0 and 2 win.
BETS = {"even": 1800, **{f"number {n}": 100 for n in (0, 1, 3, 5, 7)}}


def spin(number, bets=BETS):
    return SettledSpin(0, number, sum(bets.values()), 0, 0, dict(bets))


def settings(base_unit=1, progression=(2.0,), balance=100, goal=10, loss=50, table=None):
    extra = {"table": table} if table else {}
    return RunSettings(base_unit, balance, goal, loss, tuple(progression), **extra)


@pytest.mark.parametrize(
    "run, numbers, curve, kind, detail",
    [
        (
            settings(),
            [9],
            [100.0, 65.0],
            "loss floor",
            "the next stake 70.00 would take the balance 65.00 below the loss floor 50.00",
        ),
        (settings(goal=1), [2], [100.0, 101.0], "goal", "balance 101.00 reached the goal 101.00"),
        (
            settings(base_unit=2, progression=(37,), balance=100000, loss=100000),
            [9],
            [100000.0, 99930.0],
            "table maximum",
            "the straight-up stake 74.00 is over the table's maximum 50",
        ),
        # 0.001 times a stake of 0.1 per number and 1.8 on the chance rounds to 0
        (
            settings(base_unit=0.1, progression=(0.001,)),
            [9],
            [100.0, 96.5],
            "nothing to stake",
            "the stake has rounded to nothing",
        ),
        # A zero reaches a new peak (105); after a loss, the wins at step 1
        # stay below that peak and keep the step, so the next loss makes it
        # step 2, whose stake passes the floor: the first balance of the
        # curve, from before any spin, has no part in the step.
        (
            settings(base_unit=0.5, progression=(1.5,)),
            [0, 9, 0, 0, 2, 9],
            [100.0, 105.0, 87.5, 95.0, 102.5, 103.25, 77.0],
            "loss floor",
            "the next stake 39.29 would take the balance 77.00 below the loss floor 50.00",
        ),
        (
            settings(base_unit=60),
            [],
            [100],
            "loss floor",
            "the next stake 2100.00 would take the balance 100.00 below the loss floor 50.00",
        ),
    ],
)
def test_the_stop_of_a_finished_run(run, numbers, curve, kind, detail):
    stop = stop_of(run, [spin(n) for n in numbers], curve)
    assert (stop.kind, stop.detail) == (kind, detail)


@pytest.mark.parametrize(
    "stake, detail",
    [
        # 33.37 - 23.37 is 9.999999999999996 in floats: the engine stops, though
        # in cents the balance would land on the floor itself.
        (
            23.37,
            "in floating point the balance 33.37 less the next stake 23.37 is "
            "9.999999999999996, a hair below the loss floor 10.00 (not below it in "
            "cents): the engine stops there",
        ),
        (23.38, "the next stake 23.38 would take the balance 33.37 below the loss floor 10.00"),
    ],
)
def test_a_loss_floor_stop_says_when_floats_fell_a_hair_short(stake, detail):
    assert 33.37 - 23.37 < 10 <= round(33.37 * 100 - 23.37 * 100) / 100
    bounds = Bounds.of(settings(balance=60, loss=50))
    assert stop_before(33.37, Stake(0.0, 0.0, stake), bounds) == ("loss floor", detail)


@pytest.mark.parametrize(
    "numbers, curve, step",
    [
        ([9, 9], [100.0, 65.0, -5.0], 2),  # two losses
        ([9, 2], [100.0, 65.0, 67.0], 1),  # a win below the peak keeps the step
        ([9, 0, 2], [100.0, 65.0, 135.0, 136.0], 0),  # a win to a new peak starts again
    ],
)
def test_the_progression_step_follows_wins_and_losses(numbers, curve, step):
    assert progression_step([spin(n) for n in numbers], curve[1:], 100.0) == step


def test_each_settled_spin_gets_a_line_with_number_stake_and_balance(table_host):
    out = io.StringIO()
    result, session = play_once(
        table_host, settings(base_unit=0.1), VirtualClock(0.0), 7, on_spin=spin_printer(out)
    )
    lines = out.getvalue().splitlines()
    settled = session.table.ledger.settled
    assert len(lines) == result.spins == len(settled) > 0
    # Counted as the summary counts them: the n-th line is the n-th settled bet.
    for n, (line, spin) in enumerate(zip(lines, settled, strict=True), 1):
        assert line == (
            f"spin {n}: number {spin.number}, stake {spin.staked / 100:.2f}, "
            f"balance {spin.balance / 100:.2f}"
        )
    assert lines[0].endswith(f"stake 3.50, balance {settled[0].balance / 100:.2f}")
