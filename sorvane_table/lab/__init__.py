"""The strategy lab: exact odds, many runs on every core, sweeps."""
