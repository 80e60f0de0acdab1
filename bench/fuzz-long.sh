#!/usr/bin/env bash
# Runs every fuzz target for longer than the CI does (default 600 seconds each), keeping the grown corpus
# in build-san/fuzz/ between runs, and prints each target's executions.
#   bench/fuzz-long.sh [SECONDS_PER_TARGET] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
[ $# -gt 0 ] && shift
KV_SANITIZE=1 scripts/build >/dev/null
exec scripts/fuzz "$seconds" "$@"
