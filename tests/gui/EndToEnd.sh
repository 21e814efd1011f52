#!/usr/bin/env bash
# The real program in a real X window, driven as a person would: the window appears with its
# caption, space presses the focused "开始查找", the one server on the private loopback network is
# found, listed, saved and handed to the (stand-in) opener, Escape closes the window and the
# process exits 0.
#
# Usage: EndToEnd.sh TREVASK_BINARY [SCREENSHOT.png]
# With a second argument, the window is also photographed once the result shows.
set -euo pipefail

binary=$(realpath "$1")
screenshot=${2:+$(realpath -m "$2")}
here=$(cd "$(dirname "$0")" && pwd)
netbios_host=$here/../lab/hosts/netbios_host.py

# Everything below runs in network and mount namespaces of its own: no packet leaves them.
if [[ "${TREVASK_E2E_PRIVATE:-}" != 1 ]]; then
  export TREVASK_E2E_PRIVATE=1
  exec unshare --net --mount --propagation private -- "$0" "$@"
fi
ip link set lo up

for tool in Xvfb xdotool python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "cannot run: $tool is missing (scripts/setup installs it)" >&2
    [[ "${CI:-}" == true ]] && exit 1
    exit 77  # skipped
  fi
done

work=$(mktemp -d /tmp/trevask-e2e-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [[ -s $work/trevask.log ]]; then
    echo "--- the program's output:" >&2
    head -n 300 "$work/trevask.log" >&2
  fi
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed; events, not fixed sleeps, end it.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# The program beside its own conf.dat, and an opener that only records what it was given.
cp "$binary" "$work/trevask"
mkdir "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

# One host on the loopback network: it answers the node-status request and serves the version
# file on port 80.
server_address=127.0.0.9
mkdir -p "$work/www/tarvolo"
echo 1.0.0.1 >"$work/www/tarvolo/version.txt"
python3 "$netbios_host" --address "$server_address" --name E2EHOST --mode answer \
  --lifetime 300 >"$work/netbios.log" 2>&1 &
pids+=($!)
python3 -m http.server --bind "$server_address" --directory "$work/www" 80 \
  >"$work/http.log" 2>&1 &
pids+=($!)

# A display of our own, on a free number, with no TCP listener.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

cd "$work"
PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb ./trevask >"$work/trevask.log" 2>&1 &
app=$!
pids+=("$app")

find_window() { window=$(xdotool search --name 'Tarvolo登录客户端' 2>/dev/null | head -n1) && [[ -n $window ]]; }
wait_for 30 find_window || fail "no window captioned Tarvolo登录客户端"
echo "window $window: $(xdotool getwindowname "$window")"
xdotool windowfocus --sync "$window"

# Space on the focused start button starts the search.
xdotool key --clearmodifiers space
wait_for 120 test -s "$work/opened" || fail "no server was opened"
opened=$(cat "$work/opened")
[[ $opened == "http://$server_address/tarvolo" ]] || fail "opened '$opened'"
grep -q "http://$server_address/tarvolo" "$work/conf.dat" || fail "conf.dat: $(cat "$work/conf.dat")"
echo "found, saved and opened: $opened"

if [[ -n $screenshot ]]; then
  import -window "$window" "$screenshot"
  echo "screenshot: $screenshot"
fi

xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape
exited() { ! kill -0 "$app" 2>/dev/null; }
wait_for 20 exited || fail "the program did not end after Escape"
status=0
wait "$app" || status=$?
[[ $status -eq 0 ]] || fail "exit status $status"
echo "closed with Escape, exit status 0"
