"""The tool's commands, each with its options and its body here: a command
module has `HELP`, `DESCRIPTION`, `add_arguments(parser)` and `main(args)`
(play, odds, sweep, tables, install_ui); play_one, play_many and sweep_run are the
bodies that play and sweep hand their runs to; options, inputs, output and
exits are what the commands share. The layers below know nothing of
argparse or exit codes."""
