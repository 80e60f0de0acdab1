#!/usr/bin/env bash
# Kills the headless driver (SIGKILL) at random moments of one download from a local nginx or vsftpd and
# starts it again on the same data folder, again and again; each time the download completes the file is
# compared with the source and a new round starts. Prints the kills survived and the rounds completed.
#   bench/kill-resume.sh http|ftp [KILLS] [SIZE_MIB] [BUILD_DIR]
# With KV_KEEP_BAD=DIR the data folder and the last driver output of a differing round are copied there.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/bench-common.sh
protocol="${1:-http}"
kills_wanted="${2:-40}"
size_mib="${3:-256}"
build="${4:-${KV_BUILD_DIR:-build}}"
case "$protocol" in
  http) driver="$build/bench/bench_HttpDriver" ;;
  ftp) driver="$build/bench/bench_FtpDriver" ;;
  *) echo "http or ftp" >&2; exit 1 ;;
esac
[ -x "$driver" ] || { echo "missing $driver (build first)" >&2; exit 1; }
work="$(mktemp -d /tmp/kv-kill-resume.XXXXXX)"
trap 'stop_nginx; stop_vsftpd; rm -rf "$work"' EXIT
mkdir -p "$work/www" "$work/empty"
chmod 755 "$work" "$work/www"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/www/big.bin"
chmod 644 "$work/www/big.bin"
port=$(free_port)
# About 40 MB/s per connection, so that a round takes a few seconds and kills land everywhere in it.
if [ "$protocol" = http ]; then
  start_nginx "limit_rate 40m;"
  url="http://127.0.0.1:$port/big.bin"
else
  start_vsftpd "$work/www" "anon_max_rate=40000000"
  url="ftp://127.0.0.1:$port/big.bin"
fi

kills=0 rounds=0 bad=0
while [ "$kills" -lt "$kills_wanted" ]; do
  [ -f "$work/data/list.xml" ] && cp "$work/data/list.xml" "$work/list.before"
  "$driver" --data "$work/data" --sections 4 "$url" >"$work/log" 2>&1 &
  pid=$!
  sleep "$(python3 -c 'import random; print(random.uniform(0.05, 2.5))')"
  if kill -9 "$pid" 2>/dev/null; then
    wait "$pid" 2>/dev/null || true
    kills=$((kills + 1))
    continue
  fi
  rc=0
  wait "$pid" 2>/dev/null || rc=$?
  [ "$rc" -eq 0 ] || continue # stopped before the end (an error): the next start resumes it
  if cmp -s "$work/data/files/big.bin" "$work/www/big.bin"; then
    rounds=$((rounds + 1))
  else
    bad=$((bad + 1))
    echo "round $((rounds + bad)): completed but differs; kept in ${KV_KEEP_BAD:-nowhere}" >&2
    [ -n "${KV_KEEP_BAD:-}" ] && cp -r "$work/data" "$KV_KEEP_BAD/bad-$bad" && cp "$work/log" "$work/list.before" "$KV_KEEP_BAD/bad-$bad/"
  fi
  rm -rf "$work/data"
done
# The last round runs to its end.
"$driver" --data "$work/data" --sections 4 "$url" >"$work/log" 2>&1 || true
if cmp -s "$work/data/files/big.bin" "$work/www/big.bin"; then rounds=$((rounds + 1)); else bad=$((bad + 1)); fi
echo "$protocol: $kills kills survived, $rounds rounds byte-equal, $bad differing (${size_mib} MiB, 4 sections)"
[ "$bad" -eq 0 ]
