# Shared by the side-by-side benchmark scripts (sourced, not run): a free local port and the timing of one
# download command, and a local nginx. Expects $work, the script's temporary folder.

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

# A local nginx serving $work/www on $port (both set by the caller), stopped by stop_nginx (also at exit).
nginx_pid=""
stop_nginx() { if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; nginx_pid=""; fi; }

start_nginx() { # $1: extra lines of the server block, $2: what follows the listen address (TLS)
  local user_line=""
  [ "$(id -u)" = 0 ] && user_line="user root;"
  cat >"$work/nginx.conf" <<EOF
$user_line
worker_processes 2; daemon off; error_log $work/error.log; pid $work/nginx.pid;
events { worker_connections 256; }
http { access_log off; sendfile on; client_body_temp_path $work/t1; proxy_temp_path $work/t2;
  fastcgi_temp_path $work/t3; uwsgi_temp_path $work/t4; scgi_temp_path $work/t5;
  server { listen 127.0.0.1:$port ${2:-}; root $work/www; $1 } }
EOF
  nginx -c "$work/nginx.conf" -p "$work" &
  nginx_pid=$!
  for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0; sleep 0.1; done
  echo "nginx did not start" >&2; exit 1
}

# A local anonymous vsftpd (passive) serving $1 on $port, stopped by stop_vsftpd (also at exit); $2 holds
# further lines of its configuration. Uses $work/empty as its secure folder.
vsftpd_pid=""
stop_vsftpd() { if [ -n "$vsftpd_pid" ]; then kill "$vsftpd_pid" 2>/dev/null || true; wait "$vsftpd_pid" 2>/dev/null || true; vsftpd_pid=""; fi; }

start_vsftpd() { # $1: root folder, $2: extra configuration lines
  mkdir -p "$work/empty"
  cat >"$work/vsftpd.conf" <<CONF
listen=YES
listen_address=127.0.0.1
listen_port=$port
anonymous_enable=YES
anon_root=$1
no_anon_password=YES
local_enable=NO
write_enable=NO
pasv_min_port=41000
pasv_max_port=41100
secure_chroot_dir=$work/empty
background=NO
max_per_ip=0
max_clients=0
${2:-}
CONF
  vsftpd "$work/vsftpd.conf" &
  vsftpd_pid=$!
  for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0; sleep 0.1; done
  echo "vsftpd did not start" >&2; exit 1
}
