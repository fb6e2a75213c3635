"""Live runs of the engine on the table: the settings of a run, one run and
its result, its stake plan and why it stopped, the checks before it, the
seeds of a session, the records on file, and what many runs add up to."""
