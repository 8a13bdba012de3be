# Sourced by the comparison scripts: best wall time of 3 runs of "$@", each after the shell
# command in $reset (when set).
best() {
  b=""
  for i in 1 2 3; do
    eval "${reset:-}"
    s=$(date +%s.%N); "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
