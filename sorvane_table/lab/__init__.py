"""The lab: the exact odds of the engine's simulated scheme and of the live
strategy (Markov chains), the noise of the engine's 1000-run estimates, the
document of `odds`, the grid and the cells of a sweep, and the workers that
spread runs over this machine's processes or a Dask cluster."""
