#!/usr/bin/env bash
# The real program through its own queue: `kelvane` on the offscreen platform in a temporary home, with a
# list of COUNT waiting downloads of KIB each from a local nginx and SIMULTANEOUS (default 10) at a time.
# Prints the seconds from the program's start to its first and to its last file in place (all checked
# byte-equal): the time between them divided by COUNT / SIMULTANEOUS is what each download costs beside
# its bytes, whatever the program does at a start, a completion and the next start.
#   bench/program-queue.sh [BUILD_DIR] [COUNT] [KIB] [SIMULTANEOUS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/bench-common.sh
build="${1:-${KV_BUILD_DIR:-build}}"
count="${2:-1000}"
kib="${3:-16}"
simultaneous="${4:-10}"
program="$(realpath "$build/kelvane")"
[ -x "$program" ] || { echo "missing $program (build first)" >&2; exit 1; }

work="$(mktemp -d /tmp/kv-program-queue.XXXXXX)"
trap 'stop_nginx; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$work/www" "$work/out" "$home/config/3RK" "$home/data/Kelvane/lists" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen
# A first start writes every setting (a store that misses one is taken as a first start's); then the
# limit is set in it.
"$program" >/dev/null 2>&1 &
pid=$!
store="$home/config/3RK/CurrentUser.json"
for _ in $(seq 300); do grep -q MaxNumberSimultaneouslyDownloads "$store" 2>/dev/null && break; sleep 0.05; done
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
python3 - "$store" "$simultaneous" <<'PY'
import json, sys
path, limit = sys.argv[1], sys.argv[2]
store = json.load(open(path))
store["Keys"]["Software\\3rk\\Kelvane"]["MaxNumberSimultaneouslyDownloads"] = limit
json.dump(store, open(path, "w"), ensure_ascii=False, indent=4)
PY

port=$(free_port)
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<DownloadList  Version="5"\r\n   NextID="%d">\r\n' $((count + 1))
  for n in $(seq "$count"); do
    head -c $((kib * 1024)) /dev/urandom >"$work/www/f$n.bin"
    printf ' <DownloadFile>\r\n         <ID>%d</ID>\r\n         <URL>http://127.0.0.1:%d/f%d.bin</URL>\r\n' "$n" "$port" "$n"
    printf '         <FileName></FileName>\r\n         <State>6</State>\r\n         <Size>0</Size>\r\n'
    printf '         <SaveDir>%s/out/</SaveDir>\r\n         <MaxSections>1</MaxSections>\r\n </DownloadFile>\r\n' "$work"
  done
  printf '</DownloadList>\r\n'
} >"$home/data/Kelvane/lists/default.xml"

start_nginx ""
in_place() { find "$work/out" -maxdepth 1 -type f ! -name '*.KVF' | wc -l; }
t0=$(date +%s.%N)
"$program" >"$work/program.log" 2>&1 &
pid=$!
first=""
while [ "$(in_place)" -lt "$count" ]; do
  kill -0 "$pid" 2>/dev/null || { cat "$work/program.log" >&2; echo "the program ended" >&2; exit 1; }
  [ -z "$first" ] && [ "$(in_place)" -gt 0 ] && first=$(date +%s.%N)
  sleep 0.02
done
t1=$(date +%s.%N)
[ -z "$first" ] && first=$t1
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
diff -rq "$work/www" "$work/out" >/dev/null || echo "  WARNING: the files differ from the served ones" >&2
rounds=$(echo "$count / $simultaneous" | bc -l)
printf "%d files of %d KiB, %d at a time: first in place after %.2f s, all after %.2f s\n" \
  "$count" "$kib" "$simultaneous" "$(echo "$first - $t0" | bc -l)" "$(echo "$t1 - $t0" | bc -l)"
printf "  from the first to the last: %.2f s, %.0f ms for each %d\n" "$(echo "$t1 - $first" | bc -l)" \
  "$(echo "($t1 - $first) * 1000 / ($rounds - 1)" | bc -l)" "$simultaneous"
