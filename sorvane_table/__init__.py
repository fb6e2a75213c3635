"""A simulated roulette table that stands in for the host application, and a
command-line tool that plays the Sorvane strategy on it."""

__version__ = "0.1.0"
