#!/usr/bin/env bash
# Whole-process figures of `qorva subtitles sync` on the two-hour film SpeechSyncBench makes
# (AC3 5.1, 48 kHz, 2,100 captions 3.1 s late and timed for 25 fps): wall time (goal under
# 20 s) and peak memory (goal under 100 MB), beside the floor for reading the same sound,
# `ffmpeg -i FILM -vn -ac 1 -ar 16000 -f s16le -`.
# Usage: bench/speech-sync-compare.sh   (BENCH_BUILD=build folder with -DQORVA_BENCH=ON, default build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD:-build-bench}
films=${TMPDIR:-/tmp}/qorva-spoken-films-1
film=$(ls "$films"/*.2h.mkv 2>/dev/null | head -1 || true)
if [ -z "$film" ]; then
    "$build/bin/SpeechSyncBench" --benchmark_filter=TwoHour >/dev/null
    film=$(ls "$films"/*.2h.mkv | head -1)
fi
subtitles=${film%.mkv}.srt

measure() {  # prints "wall_seconds peak_kilobytes" of the command
    /usr/bin/time -f "%e %M" -o /tmp/qorva-speech-sync-time.txt "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    cat /tmp/qorva-speech-sync-time.txt
}

read -r qwall qmem < <(measure "$build/bin/qorva" subtitles sync "$film" "$subtitles")
read -r fwall fmem < <(measure ffmpeg -nostdin -v error -i "$film" -vn -ac 1 -ar 16000 -f s16le -)
"$build/bin/qorva" subtitles sync "$film" "$subtitles" --json
printf "qorva subtitles sync: %6.1f s wall, %4d MB peak (goals: 20 s, 100 MB)\n" "$qwall" $((qmem / 1024))
printf "ffmpeg audio floor:   %6.1f s wall, %4d MB peak\n" "$fwall" $((fmem / 1024))
