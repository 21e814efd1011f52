#!/usr/bin/env bash
# The Debian package made from this build, whatever its preset: every file under /usr (never
# /usr/local), the window and the finder in /usr/bin with a manual page each, and the programs
# configured for that place, where they know themselves installed. Needs no root.
#
# Usage: DebLayout.sh BUILD_DIRECTORY
set -euo pipefail

build=$(realpath "$1")
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in cpack dpkg-deb strings; do
  command -v "$tool" >/dev/null || { echo "cannot run: $tool is missing" >&2; exit 77; }
done

work=$(mktemp -d /tmp/trevask-deblayout-XXXXXX)
trap 'rm -rf "$work"' EXIT
timeout 240 cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 20 "$work/cpack.log")"
deb=$(ls "$work"/trevask_*.deb)

files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}')
echo "$files"
outside=$(grep -v '^\./usr/' <<<"$files" || true)
[[ -z $outside ]] || fail "files outside /usr: $outside"
local_files=$(grep '^\./usr/local/' <<<"$files" || true)
[[ -z $local_files ]] || fail "files under /usr/local: $local_files"
for path in ./usr/bin/trevask ./usr/bin/trevask-find ./usr/share/man/man1/trevask.1.gz \
  ./usr/share/man/man1/trevask-find.1.gz; do
  grep -qxF "$path" <<<"$files" || fail "$path is not in the package"
done
# Each program holds the directory it takes for its installed place, where its conf.dat goes per
# user: the packaged programs must name the one they are packaged in.
dpkg-deb --extract "$deb" "$work/root"
for program in trevask trevask-find; do
  strings -n 8 "$work/root/usr/bin/$program" | grep -qx /usr/bin ||
    fail "$program does not take /usr/bin for its installed place"
done
echo "package layout passed"
