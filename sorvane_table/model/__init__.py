"""The simulated table: money in cents, the wheel, the chips, the ledger, the
table with its betting windows, its clock, and the casino's tables."""
