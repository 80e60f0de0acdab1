# Shared by the side-by-side benchmark scripts (sourced, not run): a free local port and the timing of one
# download command. Expects $work, the script's temporary folder.

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# Runs a command and checks its output file against the source; sets SECONDS_TAKEN and PEAK_MIB.
measure() { # $1: source file, $2: output file, rest: command
  local source="$1" out="$2"; shift 2
  rm -rf "$work/out" "$work/data"; mkdir -p "$work/out"
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/mem" "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; echo "command failed: $*" >&2; }
  t1=$(date +%s.%N)
  SECONDS_TAKEN=$(echo "$t1 - $t0" | bc -l)
  PEAK_MIB=$(echo "$(tail -1 "$work/mem") / 1024" | bc -l)
  if ! cmp -s "$out" "$source"; then echo "  WARNING: $out differs from the source" >&2; fi
}
