"""Exact odds of the engine's simulated scheme and of the live strategy, and
the noise of the engine's 1000-run estimates."""
