"""The stand-in host: the host modules `Corvello` and `Live_Graph`
(`modules/`, imported under those names), the session they answer from, what
the engine hands over at the end of a run, and finding and loading the
built engine."""
