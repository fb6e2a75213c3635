"""What several test files share: whether the suite runs on the sanitizer
build (the long checks then play fewer rounds, and every test has longer to
finish) and the normal quantile of the 99.9 % intervals the statistical
checks use."""

import os

SANITIZED = bool(os.environ.get("SORVANE_SANITIZED"))
# The sanitizer build runs the suite several times slower: each test's
# timeout, its own or the default, is this many times longer there.
TIMEOUT_SCALE = 5 if SANITIZED else 1
Z999 = 3.2905267314919255  # two-sided 99.9 % of the normal distribution
