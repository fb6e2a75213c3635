"""The advisor: which settings of the strategy to play for a goal, searched
exactly, beside the best that any staking at the table can do."""
