"""What every layer of the tool uses: its errors, files written in one step,
Ctrl-C held over a few lines, and the progress line on stderr."""
