# Type-checked by CI against an installed copy of the plug-in: mypy must find
# the modules' stub packages there. Every wrong call carries an ignore that
# mypy, run with --warn-unused-ignores, reports unless the stub rejects the
# call; a missing stub fails the import itself.
import Plenvik
import Sorvane

chance: float = Sorvane.Sorvane_Percentage(0.1, 100, 10, 50, "player", False)
outcome: str = Sorvane.Sorvane_Simulator(0.1, 100, 10, 50)
unit, estimate = Sorvane.Sorvane_Optimal_Base_Unit("Talvori", "T", "EUR", 100, 10, 50, "p")
factors: list[float] = Sorvane.process_sorvane_data({"sorvane_progression": "37, 2"})
Plenvik.add_code_after_line("index.html", "<p>", "<body>")

Sorvane.Sorvane_Simulator(0.1, 100, 10)  # type: ignore[call-arg]
Sorvane.Sorvane_Simulator("0.1", 100, 10, 50)  # type: ignore[arg-type]
wrong: int = Sorvane.Sorvane_Simulator(0.1, 100, 10, 50)  # type: ignore[assignment]
Plenvik.delete_blocks_from_js_file("scripts.js", "marker")  # type: ignore[arg-type]
