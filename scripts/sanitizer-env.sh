# Sourced by scripts/test --sanitize and scripts/fuzz with $KV_BUILD_DIR set: every sanitizer report of
# every process started from here (tests, their child copies, fuzz targets) is written to a file in
# $KV_BUILD_DIR/sanitizer-logs/, so that a report of a child process that no test looks at still fails
# the run.
kv_san_logs="$(cd "$KV_BUILD_DIR" && pwd)/sanitizer-logs"
rm -rf "$kv_san_logs"
mkdir -p "$kv_san_logs"
kv_supp="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp"
# strndup is not checked: the X keyboard library hands it buffers that are not NUL-terminated, which is
# how strndup may be used, and the strict string checks would report that for every test under Xvfb.
export ASAN_OPTIONS="log_path=$kv_san_logs/asan:detect_leaks=1:strict_string_checks=1:intercept_strndup=0:check_initialization_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="log_path=$kv_san_logs/ubsan:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$kv_supp:print_suppressions=0"

# Prints every report and fails when there is one.
kv_sanitizer_reports() {
  local reports=("$kv_san_logs"/*)
  [ -e "${reports[0]}" ] || return 0
  echo "sanitizer reports:" >&2
  for f in "${reports[@]}"; do
    echo "=== $f" >&2
    cat "$f" >&2
  done
  return 1
}
