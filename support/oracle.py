"""The simulator and the base-unit search written as plain Python.

This is the reference that the tests compare the extension module with and
the baseline that the benchmark measures it against. Each function takes the
namespace it looks its names up in (`ns.random`, `ns.Sorvane_Simulator`,
`ns.Sorvane_Percentage`, `ns.Corvello`) at the moment of use, exactly as the
module does with its own namespace.

One rule goes beyond the plain algorithm (`guarded`): a run that would draw
but whose balance no spin within 40 losses in a row from the start could
raise (`can_rise`) can never reach its goal in any time one waits, so it is
"no" before its first draw. A run whose arithmetic turns its balance into
another type (a Fraction meeting a float stake; ints and floats count as
one) is asked again at that balance, in the arithmetic it then runs in. Every other run is the plain
algorithm's.
"""

RISE_LOSSES = 40


def can_rise(base_unit, initial_balance, max_loss, balance=None):
    """Whether some spin within RISE_LOSSES losses in a row from the start
    of the progression, within the loss limit at `balance` (the initial
    balance unless given), would leave the balance above it."""
    if balance is None:
        balance = initial_balance
    fibonacci = [1, 1]
    for k in range(RISE_LOSSES + 1):
        if k >= len(fibonacci):
            fibonacci.append(fibonacci[-1] + fibonacci[-2])
        if not balance >= initial_balance - max_loss + 13 * base_unit * fibonacci[k]:
            break
        lost = balance - fibonacci[k] * base_unit * 13
        if lost > balance:
            return True
        if lost + round(36 * fibonacci[k] * base_unit, 2) > balance:
            return True
    return False


def arithmetic_of(balance):
    """Plain ints and floats run in one arithmetic; any other type in its own."""
    return float if type(balance) in (int, float) else type(balance)


def simulator(ns, base_unit, initial_balance, goal, max_loss, guarded=True):
    balance = initial_balance
    fibonacci = [1, 1]
    bet_sequence_index = 0
    judged = None
    while (
        balance >= initial_balance - max_loss + 13 * base_unit * fibonacci[bet_sequence_index]
        and balance < initial_balance + goal
    ):
        if guarded:
            if judged is None:
                if not can_rise(base_unit, initial_balance, max_loss):
                    return "no"
                judged = arithmetic_of(initial_balance)
            elif arithmetic_of(balance) is not judged:
                if not can_rise(base_unit, initial_balance, max_loss, balance):
                    return "no"
                judged = arithmetic_of(balance)
        bet_amount = fibonacci[bet_sequence_index] * base_unit * 13
        result = ns.random.randint(0, 36)
        balance = balance - bet_amount
        if 1 <= result <= 13:
            balance = balance + round(36 * fibonacci[bet_sequence_index] * base_unit, 2)
            fibonacci = [1, 1]
            bet_sequence_index = 0
        else:
            if bet_sequence_index + 1 >= len(fibonacci):
                fibonacci.append(fibonacci[-1] + fibonacci[-2])
            bet_sequence_index = bet_sequence_index + 1
    if balance >= initial_balance + goal:
        return "yes"
    return "no"


def percentage(ns, base_unit, initial_balance, goal, max_loss, username, already_checked):
    if not already_checked:
        print("Please wait while calculating the probability ...")
    result = 0
    repetition = 1000
    for _ in range(repetition):
        if ns.Sorvane_Simulator(base_unit, initial_balance, goal, max_loss) == "yes":
            result += 1
    return round(result * 100 / repetition, 2)


def optimal_base_unit(ns, casino, table, currency, initial_balance, goal, max_loss, username):
    print("Please wait while calculating the optimal base unit ...")
    percentages = []
    base_units = ns.Corvello.get_base_units(casino, table, currency)
    for base_unit in base_units:
        if base_unit <= goal and base_unit <= initial_balance and base_unit <= max_loss:
            percentages.append(
                ns.Sorvane_Percentage(base_unit, initial_balance, goal, max_loss, username, True)
            )
        else:
            percentages.append(0.0)
    max_percentage = max(percentages)
    index = percentages.index(max_percentage)
    return (base_units[index], max_percentage)


class Namespace:
    """A namespace of plain-Python functions that call each other through it,
    as the module's functions do through the module."""

    def __init__(self, random, corvello=None):
        self.random = random
        self.Corvello = corvello
        self.Sorvane_Simulator = lambda *a: simulator(self, *a)
        self.Sorvane_Percentage = lambda *a: percentage(self, *a)
        self.Sorvane_Optimal_Base_Unit = lambda *a: optimal_base_unit(self, *a)
