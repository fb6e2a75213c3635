"""The table tool's exit codes."""

OK = 0  # the runs went as they should
BAD_INPUT = 2  # bad arguments, a refused setting, an unwritable folder, a missing build
LEDGER_MISMATCH = 3  # the engine's balance and the table's ledger disagree
ENGINE_FAILED = 4  # the engine or the table raised an error
RECORD_NOT_WRITTEN = 5  # a run's records could not be written (a full disk, an I/O error)
INTERRUPTED = 130  # Ctrl-C, as a shell reports a SIGINT
TERMINATED = 143  # stopped by SIGTERM as by Ctrl-C, as a shell reports a SIGTERM
CLOSED_OUTPUT = 141  # the output was closed early (a pipe), as a shell reports a SIGPIPE

HELP = f"""exit status:
  {OK}    the runs went as they should
  {BAD_INPUT}    bad arguments, a refused setting, an unwritable folder, a missing build
  {LEDGER_MISMATCH}    the engine's balance and the table's ledger disagree
  {ENGINE_FAILED}    the engine or the table raised an error
  {RECORD_NOT_WRITTEN}    a run's records could not be written (a full disk, an I/O error);
       the records written before it are kept whole
  {INTERRUPTED}  interrupted (Ctrl-C); the records of finished runs are kept
  {TERMINATED}  stopped by SIGTERM (kill, a service manager), as by Ctrl-C
  {CLOSED_OUTPUT}  the output was closed early (for example by head)"""
