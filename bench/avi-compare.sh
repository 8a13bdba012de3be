#!/bin/sh
# Repairing an AVI whose index is missing, against ffmpeg remuxing/decoding the same file and
# against reading it once with cat. Usage: bench/avi-compare.sh [BUILD_DIR] [SIZE_MB] [WORK_DIR]
# Builds a file of about SIZE_MB (default 1000: below the 1 GiB where ffmpeg starts a second
# RIFF list), times each command with a warm cache (best of 3) and deletes the files afterwards.
set -eu
build=${1:-build}
size_mb=${2:-1000}
work=${3:-$(mktemp -d "${TMPDIR:-/tmp}/avi-bench-XXXXXX")}
qorva=$(realpath "$build/bin/qorva")
. "$(dirname "$(realpath "$0")")/best-time.sh"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"

# 20 s of 640x480 MPEG-4 (XVID, key frame every 250 frames) with MP3, looped to the size.
ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=25:d=20 -f lavfi -i sine=d=20 \
  -c:v mpeg4 -vtag XVID -b:v 12M -g 250 -c:a libmp3lame clip.avi
clip=$(stat -c %s clip.avi)
loops=$(( size_mb * 1048576 / clip ))
ffmpeg -nostdin -loglevel error -y -stream_loop "$loops" -i clip.avi -map 0 -c copy clean.avi
rm clip.avi

# The damaged file: the same without its idx1 (cut at the end of the movi list).
movi_end=$(python3 -c '
import struct,sys
d=open("clean.avi","rb").read(1<<16); m=d.find(b"movi")
print(m+struct.unpack("<I",d[m-4:m])[0])')
cp clean.avi damaged.avi
truncate -s "$movi_end" damaged.avi
echo "file: $(du -h damaged.avi | cut -f1) ($(stat -c %s damaged.avi) bytes), $(nproc) cores"


cat damaged.avi >/dev/null
reset=":"
t_cat=$(best sh -c 'cat damaged.avi >/dev/null')
t_copy=$(best ffmpeg -nostdin -y -i damaged.avi -map 0 -c copy out.avi)
rm -f out.avi
t_null=$(best ffmpeg -nostdin -i damaged.avi -map 0:v -f null -)
reset="truncate -s $movi_end damaged.avi"
t_fix=$(best "$qorva" avi repair damaged.avi --options 0,3,4 --no)
t_fix5=$(best "$qorva" avi repair damaged.avi --options 0,3,4,5 --no)

ratio() { echo "scale=2; $1 / $2" | bc; }
echo "cat                                   ${t_cat}s"
echo "qorva avi repair (no option 5)        ${t_fix}s  = $(ratio "$t_fix" "$t_cat")x cat (goal <= 2), ffmpeg -c copy is $(ratio "$t_copy" "$t_fix")x slower (goal >= 5)"
echo "ffmpeg -map 0 -c copy                 ${t_copy}s"
echo "qorva avi repair (option 5)           ${t_fix5}s  = $(ratio "$t_fix5" "$t_null")x ffmpeg -f null (goal <= 1.2)"
echo "ffmpeg -map 0:v -f null               ${t_null}s"
