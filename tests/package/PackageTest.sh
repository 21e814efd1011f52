#!/usr/bin/env bash
# The Debian package as a user gets it. Builds it with cpack from the build tree, checks it with
# lintian, installs it with apt-get into an overlay of this machine's root (in a private mount
# namespace, so the machine itself stays unchanged), validates the installed desktop entry and
# metadata, and starts the installed program as an ordinary user under Xvfb: the window shows its
# caption and icon, a search finds the loopback stand-in and saves it in that user's
# ~/.config/trevask/conf.dat and nowhere else, a second start lists the remembered server;
# trevask-find, run by the same user, lists it too and saves a search of its own in the same file.
# Then the package is removed: nothing of it is left but the user's settings.
#
# Usage: PackageTest.sh BUILD_DIRECTORY
set -euo pipefail

build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
user=trevaskuser

cannot_run() {
  echo "cannot run: $*" >&2
  [[ "${CI:-}" == true ]] && exit 1
  exit 77  # skipped
}
[[ $(id -u) -eq 0 ]] || cannot_run "needs root (mount namespace, overlay, chroot)"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli Xvfb \
  xdotool xprop python3 unshare; do
  command -v "$tool" >/dev/null || cannot_run "$tool is missing (scripts/setup installs it)"
done

# Everything below runs in network and mount namespaces of its own, and within a time limit that
# ends it with a message well before the test runner's.
limit=540
if [[ "${TREVASK_PACKAGE_PRIVATE:-}" != 1 ]]; then
  export TREVASK_PACKAGE_PRIVATE=1
  status=0
  timeout --kill-after=20 "$limit" unshare --net --mount --propagation private -- "$0" "$@" ||
    status=$?
  [[ $status -eq 124 || $status -eq 137 ]] && echo "FAIL: not done within $limit s" >&2
  exit "$status"
fi
trap 'exit 143' TERM
ip link set lo up

step() { echo "== $*"; }
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do
    [[ -s $log ]] || continue
    echo "--- $(basename "$log"):" >&2
    tail -n 40 "$log" >&2
  done
  exit 1
}
# An X client call that fails instead of waiting for ever.
x() { timeout 60 "$@"; }
# shellcheck source=../common/loopback-lan.sh
source "$here/../common/loopback-lan.sh"

work=$(mktemp -d /tmp/trevask-package-XXXXXX)
pids=()
stopped() { ! kill -0 "$1" 2>/dev/null; }
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    wait_for 10 stopped "$pid" || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  umount -R "$work/root" 2>/dev/null || true
  umount -R "$work/layers" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

step "package"
timeout 120 cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  fail "cpack"
deb=$(ls "$work"/deb/trevask_*.deb)
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

step "lintian"
timeout 120 lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log"
  fail "lintian reports errors"
}
cat "$work/lintian.log"

step "install into an overlay of the machine's root"
mkdir "$work/layers" "$work/root"
mount -t tmpfs tmpfs "$work/layers"
mkdir "$work/layers/upper" "$work/layers/work"
mount -t overlay overlay \
  -o "lowerdir=/,upperdir=$work/layers/upper,workdir=$work/layers/work" "$work/root"
mount -t proc proc "$work/root/proc"
mount --rbind /dev "$work/root/dev"
mount -t tmpfs -o mode=1777 tmpfs "$work/root/tmp"
cp "$deb" "$work/root/tmp/"
in_root() { chroot "$work/root" "$@" </dev/null; }
export DEBIAN_FRONTEND=noninteractive
timeout 120 chroot "$work/root" apt-get install -y "/tmp/$(basename "$deb")" \
  </dev/null >"$work/apt-install.log" 2>&1 || fail "apt-get install"
in_root dpkg -L trevask >"$work/installed-paths"
cat "$work/installed-paths"

step "installed files validate"
desktop=$(grep '^/usr/share/applications/.*\.desktop$' "$work/installed-paths")
metainfo=$(grep '^/usr/share/metainfo/.*\.xml$' "$work/installed-paths")
in_root desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
in_root appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
grep -qx "Name=Tarvolo客户端" "$work/root$desktop" || fail "desktop entry name"
icon=$(sed -n 's/^Icon=//p' "$work/root$desktop")
for size in 16 32 48 64 128; do
  [[ -s $work/root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png ]] ||
    fail "no ${size}x${size} icon $icon"
done

step "an ordinary user"
in_root useradd --create-home --shell /bin/sh "$user" || fail "useradd"
home=/home/$user
mkdir "$work/root/tmp/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> /tmp/opened\n' >"$work/root/tmp/bin/xdg-open"
chmod 755 "$work/root/tmp/bin" "$work/root/tmp/bin/xdg-open"

# One host on a network of its own, beside loopback, which trevask-find does not sweep: one end of
# a veth pair holds 192.0.2.1/24, and every address of it is this namespace's own (a local route).
# The host answers the node-status request and serves the version file on port 80.
{ ip link add swept0 type veth peer name swept1 && ip addr add 192.0.2.1/24 dev swept0 &&
  ip link set swept1 up && ip link set swept0 up &&
  ip route add local 192.0.2.0/24 dev lo table local; } || fail "the host's network"
server_address=192.0.2.9
server_url=http://$server_address/tarvolo
start_loopback_server "$server_address" PKGHOST
start_private_display

# The installed program from the menu entry's command, as the user, in the user's environment.
command=$(sed -n 's/^Exec=//p' "$work/root$desktop")
start_program() {
  chroot --userspec="$user:$user" "$work/root" env -i HOME="$home" USER="$user" \
    PATH=/tmp/bin:/usr/bin:/bin DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
    $command </dev/null >>"$work/trevask.log" 2>&1 &
  app=$!
  pids+=("$app")
  find_window() {
    window=$(x xdotool search --onlyvisible --name 'Tarvolo登录客户端' 2>/dev/null | head -n1) &&
      [[ -n $window ]]
  }
  echo "started, waiting for the window"
  wait_for 120 find_window || fail "no window captioned Tarvolo登录客户端"
  echo "window $window: $(x xdotool getwindowname "$window")"
}
# Keys go to the window as to a user's: the pointer over it, the keyboard focus in it.
press() {
  x xdotool mousemove --window "$window" 20 20 || fail "xdotool mousemove"
  x xdotool windowfocus --sync "$window" || fail "the window takes no focus"
  x xdotool key --clearmodifiers "$1" || fail "xdotool key $1"
}
close_program() {
  press Escape
  exited() { ! kill -0 "$app" 2>/dev/null; }
  wait_for 60 exited || fail "the program did not end after Escape"
  local status=0
  wait "$app" || status=$?
  [[ $status -eq 0 ]] || fail "exit status $status"
}
opened_count() { [[ -f $work/root/tmp/opened ]] && wc -l <"$work/root/tmp/opened" || echo 0; }
more_opened_than() { [[ $(opened_count) -gt $1 ]]; }

step "first start: caption, icon, a search"
start_program
x xprop -id "$window" -notype _NET_WM_ICON >"$work/icon.txt" 2>&1 || fail "xprop"
grep -q 'Icon (' "$work/icon.txt" || fail "no window icon: $(head -c 200 "$work/icon.txt")"
echo "window icon: $(grep -o 'Icon ([0-9]* x [0-9]*)' "$work/icon.txt" | tr '\n' ' ')"
press space
swept() { grep -q 'request from' "$work/netbios.log"; }
wait_for 120 swept || fail "space did not start a search"
wait_for 120 test -s "$work/root/tmp/opened" || fail "no server was opened"
[[ $(cat "$work/root/tmp/opened") == "$server_url" ]] || fail "opened $(cat "$work/root/tmp/opened")"
conf=$home/.config/trevask/conf.dat
wait_for 60 test -s "$work/root$conf" || fail "nothing saved in $conf"
[[ $(cat "$work/root$conf") == $'[USER]\r\nip='"$server_url"$'\r\n[SYSTEM]\r' ]] ||
  fail "conf.dat: $(cat -A "$work/root$conf")"
[[ $(stat -c %u "$work/root$conf") == "$(in_root id -u "$user")" ]] || fail "conf.dat not the user's"
close_program
# Every file written in the overlay is in its upper layer: one conf.dat, the user's.
saved=$(cd "$work/layers/upper" && find . -name 'conf.dat*' | sed 's|^\.||')
[[ $saved == "$conf" ]] || fail "settings saved at: $saved"
echo "found, opened and saved in $conf only"

step "second start: the remembered server is listed"
start_program
# A double-click on the list's first row opens it; a click on "查看帮助" after each double-click
# shows that the double-click has been handled. The rows start below the header, some pixels down.
geometry=$(x xdotool getwindowgeometry --shell "$window") || fail "xdotool getwindowgeometry"
width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
list_x=$((27 * width / 410))
list_top=$((25 * height / 238))
help_x=$((40 * width / 410))
help_y=$((215 * height / 238))
listed=""
for dy in $(seq 2 4 80); do
  before=$(opened_count)
  x xdotool mousemove --window "$window" "$list_x" $((list_top + dy)) click --repeat 2 --delay 40 1 ||
    fail "xdotool double-click"
  x xdotool mousemove --window "$window" "$help_x" "$help_y" click 1 || fail "xdotool click"
  wait_for 60 more_opened_than "$before" ||
    fail "the clicks at row offset $dy were not handled"
  if [[ $(tail -n 2 "$work/root/tmp/opened") == *"$server_url"* ]]; then
    listed=yes
    break
  fi
done
[[ -n $listed ]] || fail "the remembered server is not listed"
close_program
echo "listed at the second start: $server_url"

step "the finder from a terminal, as the user"
finder() {
  chroot --userspec="$user:$user" "$work/root" env -i HOME="$home" USER="$user" \
    PATH=/usr/bin:/bin LANG=C.UTF-8 timeout 120 trevask-find "$@" </dev/null 2>>"$work/finder.log"
}
[[ -s $work/root/usr/share/man/man1/trevask-find.1.gz ]] || fail "no manual page of trevask-find"
listed=$(finder --remembered) || fail "trevask-find --remembered: status $?"
[[ $listed == "$server_url" ]] || fail "trevask-find --remembered printed: $listed"
rm "$work/root$conf"
found=$(finder --save) || fail "trevask-find --save: status $?"
[[ $found == "$server_url" ]] || fail "trevask-find printed: $found"
[[ $(cat "$work/root$conf") == $'[USER]\r\nip='"$server_url"$'\r\n[SYSTEM]\r' ]] ||
  fail "conf.dat after trevask-find --save: $(cat -A "$work/root$conf")"
saved=$(cd "$work/layers/upper" && find . -name 'conf.dat*' | sed 's|^\.||')
[[ $saved == "$conf" ]] || fail "trevask-find saved at: $saved"
echo "trevask-find listed the remembered server, found it and saved it in $conf only"

step "remove"
timeout 60 chroot "$work/root" apt-get remove -y trevask </dev/null >"$work/apt-remove.log" 2>&1 ||
  fail "apt-get remove"
left=()
while read -r path; do
  [[ -e $work/root$path && ! -d $work/root$path ]] && left+=("$path")
done <"$work/installed-paths"
[[ -e $work/root/usr/share/doc/trevask ]] && left+=(/usr/share/doc/trevask)
[[ ${#left[@]} -eq 0 ]] || fail "left after removal: ${left[*]}"
[[ -s $work/root$conf ]] || fail "the user's settings were removed"
ours=$(cd "$work/layers/upper" && find . -path '*trevask*' ! -path "./home/$user" ! -path "./home/$user/*" \
  ! -path './var/lib/dpkg/*' ! -path './var/log/*' ! -path './var/cache/*' ! -path './tmp/*' |
  sed 's|^\.||')
[[ -z $ours ]] || fail "left after removal: $ours"
echo "removed; the user's settings stay"
echo "package test passed"
