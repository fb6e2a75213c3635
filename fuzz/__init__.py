"""Coverage-guided fuzz targets of the native modules and the table tool's
parsers, run by `./dev fuzz` (see run.py)."""
