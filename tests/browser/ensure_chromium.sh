#!/bin/sh
# Makes sure a headless Chromium is on this machine for the browser test of the
# host page: Debian's own package, installed once, quietly. Safe to call again;
# prints apt's output only when the install fails.
set -eu
if command -v chromium >/dev/null 2>&1; then exit 0; fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends chromium; } >"$log" 2>&1
then
    cat "$log" >&2
    exit 1
fi
command -v chromium >/dev/null 2>&1
