#!/usr/bin/env bash
# Whole-process comparison of `qorva media play` with gst-launch-1.0 playbin on the same
# sinks (fake sinks that keep real time): CPU time to play a 30 s 1080p H.264 clip to its end
# (goal: ratio <= 1.05) and the time from start to the playing state (goal: <= 1.2x).
# Usage: bench/media-compare.sh [RUNS]   (QORVA=path/to/qorva, default build/bin/qorva)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
qorva=${QORVA:-build/bin/qorva}
work=${BENCH_DIR:-/tmp/qorva-bench}
clip=$work/clip-1080p-h264.mkv
mkdir -p "$work"
[ -x "$qorva" ] || { echo "no $qorva: build the qorva target first" >&2; exit 1; }
if [ ! -s "$clip" ]; then
    echo "making $clip ..." >&2
    gst-launch-1.0 -q videotestsrc num-buffers=750 pattern=smpte horizontal-speed=4 ! video/x-raw,width=1920,height=1080,framerate=25/1 \
        ! x264enc speed-preset=veryfast bitrate=6000 key-int-max=50 ! h264parse ! queue ! matroskamux name=m \
        ! filesink location="$clip" \
        audiotestsrc num-buffers=1407 ! audio/x-raw,rate=48000,channels=2 ! lamemp3enc ! mpegaudioparse ! queue ! m.
fi
uri="file://$(realpath "$clip")"
sinks=(video-sink="fakevideosink sync=true" audio-sink="fakeaudiosink sync=true")

# run LABEL MARKER COMMAND...: prints "cpu_seconds playing_seconds" for one whole run.
run() {
    local marker=$1; shift
    python3 - "$marker" "$@" <<'PY'
import os, subprocess, sys, time
marker, command = sys.argv[1], sys.argv[2:]
start = time.monotonic()
process = subprocess.Popen(["stdbuf", "-oL"] + command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
playing = None
for line in process.stdout:
    if playing is None and marker in line:
        playing = time.monotonic() - start
process.wait()
children = os.times()
print(f"{children.children_user + children.children_system:.3f} {playing if playing is not None else -1:.3f} {process.returncode}")
PY
}

total() { awk '{cpu += $1; play += $2} END {printf "%.3f %.3f\n", cpu / NR, play / NR}'; }

: > "$work/qorva.txt"; : > "$work/gst.txt"
for ((i = 1; i <= runs; i++)); do
    run "state=stPlaying" "$qorva" media play "$clip" >> "$work/qorva.txt"
    run "Setting pipeline to PLAYING" gst-launch-1.0 playbin uri="$uri" "${sinks[@]}" >> "$work/gst.txt"
done
read -r qcpu qplay < <(total < "$work/qorva.txt")
read -r gcpu gplay < <(total < "$work/gst.txt")
echo "runs: $runs, clip: 30 s 1920x1080 H.264 + MP3, sinks: fakevideosink/fakeaudiosink sync=true"
printf "%-22s %10s %14s\n" "" "cpu s" "to playing s"
printf "%-22s %10s %14s\n" "qorva media play" "$qcpu" "$qplay"
printf "%-22s %10s %14s\n" "gst-launch-1.0 playbin" "$gcpu" "$gplay"
awk -v a="$qcpu" -v b="$gcpu" -v c="$qplay" -v d="$gplay" \
    'BEGIN {printf "cpu ratio %.3f (goal <= 1.05), time-to-playing ratio %.3f (goal <= 1.2)\n", a / b, c / d}'
