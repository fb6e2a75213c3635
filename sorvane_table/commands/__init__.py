"""The tool's commands, one module each: `HELP`, `DESCRIPTION`,
`add_arguments(parser)` and `main(args)`."""
