"""What several test files share: whether the suite runs on the sanitizer
build (the long checks then play fewer rounds) and the normal quantile of
the 99.9 % intervals the statistical checks use."""

import os

SANITIZED = bool(os.environ.get("SORVANE_SANITIZED"))
Z999 = 3.2905267314919255  # two-sided 99.9 % of the normal distribution
