#!/usr/bin/env bash
# Holds the real HTTP engine to a speed limit against a local nginx (a fast link, then one that sends each
# connection 4 MB/s), with one section and with ten, and prints the driver's trace: once a second what
# arrived and how far the total ran ahead of the allowance, then the average over the run and the most it
# was ever ahead.
#   bench/limit-trace.sh [BUILD_DIR] [SECONDS] [LIMITS...]   (limits in bytes per second)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/bench-common.sh
build="${1:-${KV_BUILD_DIR:-build}}"
run_seconds="${2:-20}"
shift $(($# > 2 ? 2 : $#))
limits=("$@")
[ ${#limits[@]} -gt 0 ] || limits=(300000 1000000)
driver="$build/bench/bench_HttpDriver"
[ -x "$driver" ] || { echo "missing $driver (build first)" >&2; exit 1; }

work="$(mktemp -d /tmp/kv-limit-trace.XXXXXX)"
trap 'stop_nginx; rm -rf "$work"' EXIT
mkdir -p "$work/www"
head -c $((200 * 1024 * 1024)) /dev/urandom >"$work/www/big.bin"
port=$(free_port)

for server in "" "limit_rate 4m;"; do
  start_nginx "$server"
  for limit in "${limits[@]}"; do
    for sections in 1 10; do
      echo "== nginx ${server:-plain}, limit $limit B/s, $sections section(s), $run_seconds s =="
      rm -rf "$work/data"
      "$driver" --data "$work/data" --sections "$sections" --limit "$limit" --trace "$run_seconds" \
        "http://127.0.0.1:$port/big.bin" 2>>"$work/driver.log" | grep -E '^(second|average)' || true
    done
  done
  stop_nginx
done
