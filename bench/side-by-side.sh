#!/usr/bin/env bash
# Downloads one file from a local nginx with Kelvane's driver (10 sections), aria2c (-x10 -s10), curl and
# the reference loop (10 sockets on one event loop, pwrite), first from a plain nginx, then from one that
# limits every connection to 10 MB/s; prints each time, its ratio to the reference loop, and peak memory.
#   bench/side-by-side.sh [BUILD_DIR] [SIZE_MIB]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/bench-common.sh
build="${1:-${KV_BUILD_DIR:-build}}"
size_mib="${2:-2048}"
driver="$build/bench/bench_HttpDriver"
refloop="$build/bench/bench_RefLoop"
for tool in "$driver" "$refloop"; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done

work="$(mktemp -d /tmp/kv-side-by-side.XXXXXX)"
trap 'stop_nginx; rm -rf "$work"' EXIT

mkdir -p "$work/www" "$work/out"
echo "making a ${size_mib} MiB file ..."
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/www/big.bin"
size=$(stat -c %s "$work/www/big.bin")
port=$(free_port)

url="http://127.0.0.1:$port/big.bin"
run_case() { # $1: case name
  declare -A took mem
  measure "$work/www/big.bin" "$work/out/ref.bin" "$refloop" "$port" /big.bin "$size" "$work/out/ref.bin"
  took[ref]=$SECONDS_TAKEN; mem[ref]=$PEAK_MIB
  measure "$work/www/big.bin" "$work/data/files/big.bin" "$driver" --data "$work/data" --sections 10 "$url"
  took[kelvane]=$SECONDS_TAKEN; mem[kelvane]=$PEAK_MIB
  measure "$work/www/big.bin" "$work/out/big.bin" aria2c -q -x10 -s10 -k1M --file-allocation=none -d "$work/out" -o big.bin "$url"
  took[aria2c]=$SECONDS_TAKEN; mem[aria2c]=$PEAK_MIB
  measure "$work/www/big.bin" "$work/out/curl.bin" curl -s -o "$work/out/curl.bin" "$url"
  took[curl]=$SECONDS_TAKEN; mem[curl]=$PEAK_MIB
  echo "== $1 (${size_mib} MiB) =="
  for tool in ref kelvane aria2c curl; do
    printf "  %-8s %8.2f s  %6.2fx ref  %7.1f MiB/s  peak %6.1f MiB\n" "$tool" "${took[$tool]}" \
      "$(echo "${took[$tool]} / ${took[ref]}" | bc -l)" "$(echo "$size / 1048576 / ${took[$tool]}" | bc -l)" \
      "${mem[$tool]}"
  done
  printf "  kelvane / aria2c: %.2fx\n" "$(echo "${took[kelvane]} / ${took[aria2c]}" | bc -l)"
}

start_nginx ""
run_case "plain nginx"
stop_nginx
start_nginx "limit_rate 10m;"
run_case "nginx with limit_rate 10m per connection"
stop_nginx
