#!/usr/bin/env bash
# Downloads one file from a local nginx with Kelvane's driver (10 sections), aria2c (-x10 -s10), curl and
# the reference loop (10 sockets on one event loop, pwrite), first from a plain nginx, then from one that
# limits every connection to 10 MB/s; prints each time, its ratio to the reference loop, and peak memory.
#   bench/side-by-side.sh [BUILD_DIR] [SIZE_MIB]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-${KV_BUILD_DIR:-build}}"
size_mib="${2:-2048}"
driver="$build/bench/bench_HttpDriver"
refloop="$build/bench/bench_RefLoop"
for tool in "$driver" "$refloop"; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done

work="$(mktemp -d /tmp/kv-side-by-side.XXXXXX)"
nginx_pid=""
stop_nginx() { if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; nginx_pid=""; fi; }
trap 'stop_nginx; rm -rf "$work"' EXIT

mkdir -p "$work/www" "$work/out"
echo "making a ${size_mib} MiB file ..."
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/www/big.bin"
size=$(stat -c %s "$work/www/big.bin")
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
user_line=""
[ "$(id -u)" = 0 ] && user_line="user root;"

start_nginx() { # $1: extra lines of the server block
  cat >"$work/nginx.conf" <<EOF
$user_line
worker_processes 2; daemon off; error_log $work/error.log; pid $work/nginx.pid;
events { worker_connections 256; }
http { access_log off; sendfile on; client_body_temp_path $work/t1; proxy_temp_path $work/t2;
  fastcgi_temp_path $work/t3; uwsgi_temp_path $work/t4; scgi_temp_path $work/t5;
  server { listen 127.0.0.1:$port; root $work/www; $1 } }
EOF
  nginx -c "$work/nginx.conf" -p "$work" &
  nginx_pid=$!
  for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && return 0; sleep 0.1; done
  echo "nginx did not start" >&2; exit 1
}

# Runs a command, checks its output file against the source; sets SECONDS_TAKEN and PEAK_MIB.
measure() { # $1: output file, rest: command
  local out="$1"; shift
  rm -rf "$work/out" "$work/data"; mkdir -p "$work/out"
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/mem" "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; echo "command failed: $*" >&2; }
  t1=$(date +%s.%N)
  SECONDS_TAKEN=$(echo "$t1 - $t0" | bc -l)
  PEAK_MIB=$(echo "$(tail -1 "$work/mem") / 1024" | bc -l)
  if ! cmp -s "$out" "$work/www/big.bin"; then echo "  WARNING: $out differs from the source" >&2; fi
}

url="http://127.0.0.1:$port/big.bin"
run_case() { # $1: case name
  declare -A took mem
  measure "$work/out/ref.bin" "$refloop" "$port" /big.bin "$size" "$work/out/ref.bin"
  took[ref]=$SECONDS_TAKEN; mem[ref]=$PEAK_MIB
  measure "$work/data/files/big.bin" "$driver" --data "$work/data" --sections 10 "$url"
  took[kelvane]=$SECONDS_TAKEN; mem[kelvane]=$PEAK_MIB
  measure "$work/out/big.bin" aria2c -q -x10 -s10 -k1M --file-allocation=none -d "$work/out" -o big.bin "$url"
  took[aria2c]=$SECONDS_TAKEN; mem[aria2c]=$PEAK_MIB
  measure "$work/out/curl.bin" curl -s -o "$work/out/curl.bin" "$url"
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
