#!/usr/bin/env bash
# Whole-process parse time of a 60,000-caption SubRip file: qorva subtitles parse against
# ffmpeg reading and rewriting the same file. Usage: bench/compare-parse.sh [QORVA] [RUNS]
# QORVA defaults to build-bench/bin/qorva (configure with -DCMAKE_BUILD_TYPE=Release).
set -euo pipefail
cd "$(dirname "$0")/.."
qorva=${1:-build-bench/bin/qorva}
runs=${2:-10}
if [ ! -x "$qorva" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVA_BENCH=ON >/dev/null
  cmake --build build-bench -j2 --target qorva >/dev/null
  qorva=build-bench/bin/qorva
fi
command -v ffmpeg >/dev/null || { echo "compare-parse: ffmpeg not found"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
big=$work/big.srt
awk 'BEGIN {
  for (i = 0; i < 60000; i++) {
    s = i * 3; e = s + 2
    printf "%d\r\n%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d\r\n", i + 1,
      s / 3600, s / 60 % 60, s % 60, (i * 7) % 1000, e / 3600, e / 60 % 60, e % 60, (i * 7) % 1000
    printf "Caption number %d, first line\r\nand its second line\r\n\r\n", i
  }
}' > "$big"
"$qorva" subtitles parse "$big" | wc -l | grep -qx 60000 || { echo "compare-parse: qorva did not read 60000 captions"; exit 1; }

# Mean wall-clock seconds of one run of the command.
mean_seconds() {
  "$@" >/dev/null 2>&1   # warm the page cache
  local start end
  start=$(date +%s.%N)
  for _ in $(seq "$runs"); do "$@" >/dev/null 2>&1; done
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" -v n="$runs" 'BEGIN { printf "%.6f", (b - a) / n }'
}

if command -v hyperfine >/dev/null; then
  hyperfine --warmup 1 --runs "$runs" "$qorva subtitles parse $big" "ffmpeg -v error -i $big -f srt -y /dev/null"
fi
q=$(mean_seconds "$qorva" subtitles parse "$big")
f=$(mean_seconds ffmpeg -v error -i "$big" -f srt -y /dev/null)
printf "qorva subtitles parse: %.4f s\n" "$q"
printf "ffmpeg -f srt:         %.4f s\n" "$f"
awk -v q="$q" -v f="$f" 'BEGIN { printf "ratio (ffmpeg / qorva): %.2f\n", f / q }'
# Peak resident memory against the file's size (the goal is under 4x).
if [ -x /usr/bin/time ]; then
  kb=$(/usr/bin/time -f %M "$qorva" subtitles parse "$big" 2>&1 >/dev/null | tail -1)
  size=$(stat -c %s "$big")
  awk -v kb="$kb" -v size="$size" 'BEGIN { printf "resident: %.1f MB, %.2fx the file (%.1f MB)\n", kb / 1024, kb * 1024 / size, size / 1048576 }'
fi
