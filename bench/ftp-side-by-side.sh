#!/usr/bin/env bash
# Downloads one file from a local vsftpd (anonymous, passive) with Kelvane's FTP driver (10 sections) and
# with aria2c (-x10 -s10) on the same ftp:// URL; prints each time, the throughput, peak memory and the ratio.
# vsftpd runs as root (as in CI).
#   bench/ftp-side-by-side.sh [BUILD_DIR] [SIZE_MIB]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/bench-common.sh
build="${1:-${KV_BUILD_DIR:-build}}"
size_mib="${2:-2048}"
driver="$build/bench/bench_FtpDriver"
[ -x "$driver" ] || { echo "missing $driver (build first)" >&2; exit 1; }

work="$(mktemp -d /tmp/kv-ftp-side-by-side.XXXXXX)"
trap 'stop_vsftpd; rm -rf "$work"' EXIT

mkdir -p "$work/ftproot" "$work/empty" "$work/out"
chmod 755 "$work" "$work/ftproot"
echo "making a ${size_mib} MiB file ..."
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/ftproot/big.bin"
chmod 644 "$work/ftproot/big.bin"
size=$(stat -c %s "$work/ftproot/big.bin")
port=$(free_port)
start_vsftpd "$work/ftproot"

url="ftp://127.0.0.1:$port/big.bin"

declare -A took mem
measure "$work/ftproot/big.bin" "$work/data/files/big.bin" "$driver" --data "$work/data" --sections 10 "$url"
took[kelvane]=$SECONDS_TAKEN; mem[kelvane]=$PEAK_MIB
measure "$work/ftproot/big.bin" "$work/out/big.bin" aria2c -q -x10 -s10 -k1M --file-allocation=none -d "$work/out" -o big.bin "$url"
took[aria2c]=$SECONDS_TAKEN; mem[aria2c]=$PEAK_MIB
echo "== vsftpd, ten sections (${size_mib} MiB) =="
for tool in kelvane aria2c; do
  printf "  %-8s %8.2f s  %7.1f MiB/s  peak %6.1f MiB\n" "$tool" "${took[$tool]}" \
    "$(echo "$size / 1048576 / ${took[$tool]}" | bc -l)" "${mem[$tool]}"
done
printf "  kelvane / aria2c: %.2fx (below 1 is faster)\n" "$(echo "${took[kelvane]} / ${took[aria2c]}" | bc -l)"
