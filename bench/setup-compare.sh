#!/bin/sh
# Building and installing the setup of this project, against tar with gzip on the same files at
# the same compression level (6). Usage: bench/setup-compare.sh [BUILD_DIR]
# BUILD_DIR must have the "setup" target built. Whole processes, warm cache, best of 3.
set -eu
build=$(realpath "${1:-build}")
work=$(mktemp -d "${TMPDIR:-/tmp}/setup-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
project=$(dirname "$0")/../setup/QorvaPlayer.xml
setup="$build/bin/QorvaPlayerSetup"

# The files the setup carries, in a folder of their own for tar.
"$build/bin/qorva" package extract "$setup" --to "$work/files" >/dev/null
rm "$work/files/QorvaPlayer.xml"
echo "files: $(du -sh "$work/files" | cut -f1), $(nproc) cores"

. "$(dirname "$0")/best-time.sh"

reset="rm -f '$work/out' '$work/files.tgz'"
build_setup=$(best "$build/bin/qipbuild" "$project" "$build/bin" "$build/bin/Setup" "$work/out")
build_tar=$(best sh -c "tar -C '$work/files' -I 'gzip -6' -cf '$work/files.tgz' ." )
tar -C "$work/files" -I 'gzip -6' -cf "$work/files.tgz" .

home="$work/home"
reset="rm -rf '$home' '$work/untar'; mkdir -p '$home/.local/state' '$work/untar'"
install_setup=$(best env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  XDG_STATE_HOME="$home/.local/state" "$setup" --silent --user --dir "$home/inst")
install_tar=$(best tar -C "$work/untar" -xzf "$work/files.tgz")

printf "%-28s %8s s   tar: %8s s   ratio %s (goal 1.5)\n" \
  "qipbuild" "$build_setup" "$build_tar" "$(echo "scale=2; $build_setup / $build_tar" | bc)" \
  "QorvaPlayerSetup --silent" "$install_setup" "$install_tar" "$(echo "scale=2; $install_setup / $install_tar" | bc)"
