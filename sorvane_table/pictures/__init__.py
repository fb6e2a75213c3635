"""Pictures as self-contained SVG and HTML: the balance chart of a run, the
page of many runs, the heat maps of a sweep, and the SVG helpers they share."""
