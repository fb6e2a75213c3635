"""The table tool's exit codes, besides 0 for a run that went as it should."""

BAD_INPUT = 2  # bad arguments, an unwritable folder, a missing build, a failed install
LEDGER_MISMATCH = 3  # the engine's balance and the table's ledger disagree
ENGINE_FAILED = 4  # the engine or the table raised an error
INTERRUPTED = 130  # Ctrl-C, as a shell reports a SIGINT
