"""Stand-in for the host application's live statistics module `Live_Graph`.

`LiveGraph` draws the balance curve of the run and the stake of each bet into
an HTML page of the active host session (`graph_path`). The page is written
again at `keep_alive`, at most once a second, and reloads itself in a browser
while the run goes on; `run` writes the finished picture.
"""

import time as _time

from sorvane_table.base.files import write_atomic as _write_atomic
from sorvane_table.host.session import active as _session
from sorvane_table.model import casino as _casino
from sorvane_table.pictures import charts as _graph

WRITE_EVERY = 1.0  # seconds of real time between two writes at keep_alive


class LiveGraph:
    def __init__(self, title, label, icon, initial_balance):
        self.title = title
        self.label = label
        self.icon = icon
        self.initial_balance = initial_balance
        self.session = _session()
        self.spins = []
        self.balances = []
        self.stakes = {}  # point index -> stake of the bet placed there
        self._last_write = None
        self.session.window = self

    def update_graph(self, label, spins, balances, stake):
        if spins is not self.spins:
            self.stakes = {}
        self.label, self.spins, self.balances = label, spins, balances
        if spins:
            self.stakes[len(spins) - 1] = stake
        self.session.graph_updated(spins, balances, stake)

    def keep_alive(self):
        if self.session.graph_path is None:  # no page to keep up to date
            return
        now = _time.perf_counter()
        if self._last_write is None or now - self._last_write >= WRITE_EVERY:
            self._write(refresh=2)
            self._last_write = now

    def run(self):
        self._write(refresh=None)

    def write_final(self, lines):
        """The finished picture again, with a few lines of summary below it."""
        self._write(refresh=None, lines=lines)

    def picture(self):
        marks = dict(self.session.graph_marks)
        if not marks:
            marks = {"start": self.initial_balance}
        spins = self.spins[-1] if self.spins else 0
        note = "1 spin" if spins == 1 else f"{spins} spins"
        return _graph.balance_chart(
            f"{self.title}: {self.label}",
            self.spins,
            self.balances,
            self.stakes,
            marks,
            note,
            self.session.status,
            _casino.CURRENCY,
        )

    def _write(self, refresh, lines=None):
        path = self.session.graph_path
        if path is None:
            return
        page = _graph.html_page(f"{self.title} - {self.label}", self.picture(), refresh, lines)
        _write_atomic(path, page)
