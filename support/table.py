"""What the table tests share: the stand-in host modules and the names of the
simulated casino and table."""

import importlib

corvello = importlib.import_module("sorvane_table.host.modules.Corvello")
live_graph = importlib.import_module("sorvane_table.host.modules.Live_Graph")

CASINO = "Talvori"
TABLE = "Talvori Simulator"
