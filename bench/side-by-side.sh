#!/usr/bin/env bash
# Kelvane's driver side by side with its peers on a local nginx, every output checked byte-equal:
#   - one big file (10 sections): the reference loop (10 sockets on one event loop, pwrite), Kelvane,
#     aria2c (-x10 -s10) and curl, first from a plain nginx, then from one that limits every connection to
#     10 MB/s;
#   - the same file into a data folder in memory (/dev/shm) against the same run on disk;
#   - the same file over HTTPS from nginx with a test certificate authority that every tool is given;
#   - many small files through the queue, 10 at a time (2000 x 16 KiB, 200 x 256 KiB), against aria2c -j10.
# Prints each time, its ratio to its peer and peak memory. The served files live in /dev/shm, so that the
# disk holds only what the disk case writes.
#   bench/side-by-side.sh [BUILD_DIR] [SIZE_MIB] [CASES]   CASES: any of "plain limited tmpfs https many"
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/bench-common.sh
build="${1:-${KV_BUILD_DIR:-build}}"
size_mib="${2:-1024}"
cases="${3:-plain limited tmpfs https many}"
driver="$build/bench/bench_HttpDriver"
refloop="$build/bench/bench_RefLoop"
for tool in "$driver" "$refloop"; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done

work="$(mktemp -d /tmp/kv-side-by-side.XXXXXX)"
shm="$(mktemp -d /dev/shm/kv-side-by-side.XXXXXX)"
trap 'stop_nginx; rm -rf "$work" "$shm"' EXIT

mkdir -p "$shm/www" "$work/out"
ln -s "$shm/www" "$work/www"
echo "making a ${size_mib} MiB file ..."
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/www/big.bin"
size=$(stat -c %s "$work/www/big.bin")
port=$(free_port)
url="http://127.0.0.1:$port/big.bin"

ratio() { echo "$1 / $2" | bc -l; }
row() { # $1: name, $2: seconds, $3: peer seconds, $4: peer name, $5: peak MiB, $6: bytes
  printf "  %-14s %8.2f s  %6.2fx %-8s %8.1f MiB/s  peak %6.1f MiB\n" "$1" "$2" "$(ratio "$2" "$3")" "$4" \
    "$(echo "$6 / 1048576 / $2" | bc -l)" "$5"
}

big_file_case() { # $1: case name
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
    row "$tool" "${took[$tool]}" "${took[ref]}" ref "${mem[$tool]}" "$size"
  done
  printf "  kelvane / aria2c: %.2fx\n" "$(ratio "${took[kelvane]}" "${took[aria2c]}")"
}

tmpfs_case() {
  measure "$work/www/big.bin" "$work/data/files/big.bin" "$driver" --data "$work/data" --sections 10 "$url"
  local disk=$SECONDS_TAKEN disk_mem=$PEAK_MIB
  rm -rf "$shm/data"
  measure "$work/www/big.bin" "$shm/data/files/big.bin" "$driver" --data "$shm/data" --sections 10 "$url"
  local memory=$SECONDS_TAKEN memory_mem=$PEAK_MIB
  rm -rf "$shm/data"
  echo "== data folder on disk and in memory (/dev/shm), 10 sections (${size_mib} MiB) =="
  row "kelvane disk" "$disk" "$disk" disk "$disk_mem" "$size"
  row "kelvane tmpfs" "$memory" "$disk" disk "$memory_mem" "$size"
}

https_case() {
  local ca="$work/ca"
  mkdir -p "$ca"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$ca/ca.key" -out "$ca/ca.pem" -days 2 \
    -subj "/CN=Kelvane Bench CA" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout "$ca/key.pem" -out "$ca/server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
  printf "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n" >"$ca/server.ext"
  openssl x509 -req -in "$ca/server.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca.key" -CAcreateserial \
    -out "$ca/cert.pem" -days 2 -extfile "$ca/server.ext" 2>/dev/null
  start_nginx "" "ssl; ssl_certificate $ca/cert.pem; ssl_certificate_key $ca/key.pem"
  local secure="https://127.0.0.1:$port/big.bin"
  declare -A took mem
  measure "$work/www/big.bin" "$work/data/files/big.bin" "$driver" --data "$work/data" --sections 10 \
    --ca "$ca/ca.pem" "$secure"
  took[kelvane]=$SECONDS_TAKEN; mem[kelvane]=$PEAK_MIB
  measure "$work/www/big.bin" "$work/out/big.bin" aria2c -q -x10 -s10 -k1M --file-allocation=none \
    --ca-certificate="$ca/ca.pem" -d "$work/out" -o big.bin "$secure"
  took[aria2c]=$SECONDS_TAKEN; mem[aria2c]=$PEAK_MIB
  measure "$work/www/big.bin" "$work/out/curl.bin" curl -s --cacert "$ca/ca.pem" -o "$work/out/curl.bin" "$secure"
  took[curl]=$SECONDS_TAKEN; mem[curl]=$PEAK_MIB
  stop_nginx
  echo "== HTTPS, 10 sections (${size_mib} MiB) =="
  for tool in kelvane aria2c curl; do
    row "$tool" "${took[$tool]}" "${took[aria2c]}" aria2c "${mem[$tool]}" "$size"
  done
}

# Runs a many-file command and checks every file against the source folder; sets SECONDS_TAKEN, PEAK_MIB.
measure_many() { # $1: source folder, $2: output folder, rest: command
  local source="$1" out="$2"; shift 2
  rm -rf "$work/out" "$work/data"; mkdir -p "$work/out"
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/mem" "$@" >"$work/log" 2>&1 || { tail -5 "$work/log" >&2; echo "command failed: $1" >&2; }
  t1=$(date +%s.%N)
  SECONDS_TAKEN=$(echo "$t1 - $t0" | bc -l)
  PEAK_MIB=$(echo "$(tail -1 "$work/mem") / 1024" | bc -l)
  if ! diff -rq "$source" "$out" >/dev/null; then echo "  WARNING: $out differs from $source" >&2; fi
}

many_case() { # $1: count, $2: size in KiB
  local folder="$work/www/many$1" urls="$work/urls$1.txt"
  mkdir -p "$folder"; : >"$urls"
  for n in $(seq "$1"); do
    head -c "$(($2 * 1024))" /dev/urandom >"$folder/f$n.bin"
    echo "http://127.0.0.1:$port/many$1/f$n.bin" >>"$urls"
  done
  measure_many "$folder" "$work/data/files" "$driver" --data "$work/data" --sections 1 --simultaneous 10 --urls "$urls"
  local kelvane=$SECONDS_TAKEN kelvane_mem=$PEAK_MIB
  measure_many "$folder" "$work/out" aria2c -q -j10 --file-allocation=none -d "$work/out" -i "$urls"
  local aria=$SECONDS_TAKEN aria_mem=$PEAK_MIB
  rm -rf "$folder"
  echo "== $1 files of $2 KiB through the queue, 10 at a time =="
  row kelvane "$kelvane" "$aria" aria2c "$kelvane_mem" "$(($1 * $2 * 1024))"
  row aria2c "$aria" "$aria" aria2c "$aria_mem" "$(($1 * $2 * 1024))"
}

for c in $cases; do
  case "$c" in
    plain) start_nginx ""; big_file_case "plain nginx"; stop_nginx ;;
    limited) start_nginx "limit_rate 10m;"; big_file_case "nginx with limit_rate 10m per connection"; stop_nginx ;;
    tmpfs) start_nginx ""; tmpfs_case; stop_nginx ;;
    https) https_case ;;
    many) start_nginx ""; many_case 2000 16; many_case 200 256; stop_nginx ;;
  esac
done
