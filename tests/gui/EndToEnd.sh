#!/usr/bin/env bash
# The real program in a real X window, driven as a person would: the window appears with its
# caption as an application window of its own (what the window manager is told is read back with
# xprop), whatever Qt options are on the command line; space presses the focused "开始查找", the
# one server on the private loopback network is found, listed, saved and handed to the (stand-in)
# opener; Enter and keypad Enter start the next searches from the keyboard alone, Escape closes
# the window and the process exits 0.
#
# Usage: EndToEnd.sh TREVASK_BINARY [SCREENSHOT.png]
# With a second argument, the window is also photographed once the result shows.
set -euo pipefail

binary=$(realpath "$1")
screenshot=${2:+$(realpath -m "$2")}
here=$(cd "$(dirname "$0")" && pwd)

# Everything below runs in network and mount namespaces of its own: no packet leaves them.
if [[ "${TREVASK_E2E_PRIVATE:-}" != 1 ]]; then
  export TREVASK_E2E_PRIVATE=1
  exec unshare --net --mount --propagation private -- "$0" "$@"
fi
ip link set lo up

for tool in Xvfb xdotool xprop python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "cannot run: $tool is missing (scripts/setup installs it)" >&2
    [[ "${CI:-}" == true ]] && exit 1
    exit 77  # skipped
  fi
done

# Every call to the X server is bounded: a stuck reply fails the step instead of the whole test's
# time limit.
xdotool() { timeout 60 xdotool "$@"; }
xprop() { timeout 60 xprop "$@"; }
import() { timeout 60 import "$@"; }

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

# shellcheck source=../common/loopback-lan.sh
source "$here/../common/loopback-lan.sh"

# The program beside its own conf.dat, and an opener that only records what it was given.
cp "$binary" "$work/trevask"
mkdir "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

# One host on the loopback network: it answers the node-status request and serves the version
# file on port 80.
server_address=127.0.0.9
start_loopback_server "$server_address" E2EHOST
start_private_display

# The program takes nothing on its command line: Qt's own options must not reach Qt either (an
# unknown platform would end the program before any window).
cd "$work"
PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb ./trevask -platform no-such-platform -reverse \
  -style windows >"$work/trevask.log" 2>&1 &
app=$!
pids+=("$app")

find_window() {
  window=$(xdotool search --onlyvisible --name 'Tarvolo登录客户端' 2>/dev/null | head -n1) &&
    [[ -n $window ]]
}
wait_for 120 find_window || fail "no window captioned Tarvolo登录客户端"
echo "window $window: $(xdotool getwindowname "$window")"

# An application window with a taskbar entry, a minimise box and no maximise box, not a modal
# dialog that belongs to another window.
hints=$(xprop -id "$window" _NET_WM_WINDOW_TYPE _NET_WM_STATE WM_TRANSIENT_FOR _MOTIF_WM_HINTS)
echo "$hints"
grep -qx '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL' <<<"$hints" ||
  fail "not a normal window"
! grep -q '_NET_WM_STATE_MODAL\|_NET_WM_STATE_SKIP_TASKBAR' <<<"$hints" || fail "modal or no taskbar entry"
grep -qx 'WM_TRANSIENT_FOR:  not found.' <<<"$hints" || fail "transient for another window"
# flags, functions, decorations: minimise is 8 and 32 in them, maximise 16 and 64.
read -r functions decorations < <(sed -n 's/^_MOTIF_WM_HINTS.* = [^,]*, \([^,]*\), \([^,]*\),.*/\1 \2/p' <<<"$hints")
((functions & 8 && decorations & 32)) || fail "no minimise box"
((!(functions & 16) && !(decorations & 64))) || fail "a maximise box"
# A fixed size: the smallest and the largest size the window manager may give are the same.
sizes=$(xprop -id "$window" WM_NORMAL_HINTS)
minimum=$(sed -n 's/.*program specified minimum size: //p' <<<"$sizes")
maximum=$(sed -n 's/.*program specified maximum size: //p' <<<"$sizes")
[[ -n $minimum && $minimum == "$maximum" ]] || fail "not a fixed size: $sizes"

# A search has ended once the window has the controls back and its search threads have ended.
# Those carry the program's name (Qt names its own threads) and are younger than the window: the
# threads of that name that the window started with are the main one and a sanitizer's.
threads_named_trevask() {
  local task
  for task in /proc/"$app"/task/*; do
    if [[ $(cat "$task/comm" 2>/dev/null) == trevask ]]; then echo "${task##*/}"; fi
  done
}
first_threads=" $(threads_named_trevask | tr '\n' ' ')"
search_ended() {
  local tid
  for tid in $(threads_named_trevask); do
    [[ $first_threads == *" $tid "* ]] || return 1
  done
}
opened_count() { [[ -s $work/opened ]] && (($(wc -l <"$work/opened") >= $1)); }

# Space on the focused start button starts the search.
xdotool mousemove --window "$window" 20 20
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers space
wait_for 120 opened_count 1 || fail "no server was opened"
opened=$(cat "$work/opened")
[[ $opened == "http://$server_address/tarvolo" ]] || fail "opened '$opened'"
grep -q "http://$server_address/tarvolo" "$work/conf.dat" || fail "conf.dat: $(cat "$work/conf.dat")"
echo "found, saved and opened: $opened"

# The focus is back on "开始查找" after every search: Enter and keypad Enter each start the next.
searches=1
for key in Return KP_Enter; do
  wait_for 120 search_ended || fail "search $searches did not end"
  xdotool mousemove --window "$window" 20 20
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers "$key"
  searches=$((searches + 1))
  wait_for 120 opened_count "$searches" || fail "$key after a search: no search $searches"
  kill -0 "$app" 2>/dev/null || fail "$key after a search ended the program"
  echo "$key started search $searches, which opened $(tail -n1 "$work/opened")"
done
wait_for 120 search_ended || fail "search $searches did not end"

if [[ -n $screenshot ]]; then
  import -window "$window" "$screenshot"
  echo "screenshot: $screenshot"
fi

xdotool mousemove --window "$window" 20 20
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape
exited() { ! kill -0 "$app" 2>/dev/null; }
wait_for 60 exited || fail "the program did not end after Escape"
status=0
wait "$app" || status=$?
[[ $status -eq 0 ]] || fail "exit status $status"
echo "closed with Escape, exit status 0"
