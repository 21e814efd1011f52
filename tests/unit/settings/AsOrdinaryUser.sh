#!/usr/bin/env bash
# Runs a test program as an ordinary user. As root it drops to nobody through setpriv, running a
# copy from a fresh folder, since the build tree may lie below a folder that only root may enter.
# Usage: AsOrdinaryUser.sh TEST_PROGRAM [ARGUMENTS...]
set -euo pipefail
program=$1
shift
[[ $(id -u) -ne 0 ]] && exec "$program" "$@"

cannot_run() {
  echo "cannot run: $*" >&2
  [[ "${CI:-}" == true ]] && exit 1
  exit 77  # skipped
}
command -v setpriv >/dev/null || cannot_run "setpriv is missing (util-linux)"
id nobody >/dev/null 2>&1 || cannot_run "there is no user nobody"

work=$(mktemp -d /tmp/trevask-as-user-XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$program" "$work/"
TMPDIR=/tmp setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups -- \
  "$work/$(basename "$program")" "$@"
