# Shared by the shell tests that run the real program against stand-ins on loopback. Source it
# after defining `work` (a scratch folder), `fail` (reports and exits) and an array `pids` that
# collects the background processes to end.

lab_hosts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../lab/hosts" && pwd)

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

# A host on the loopback network at address $1, named $2: it answers the node-status request and
# serves the version file on port 80 (from $work/www).
start_loopback_server() {
  local address=$1 name=$2
  mkdir -p "$work/www/tarvolo"
  echo 1.0.0.1 >"$work/www/tarvolo/version.txt"
  python3 "$lab_hosts/netbios_host.py" --address "$address" --name "$name" --mode answer \
    --lifetime 300 >"$work/netbios.log" 2>&1 &
  pids+=($!)
  python3 -m http.server --bind "$address" --directory "$work/www" 80 \
    >"$work/http.log" 2>&1 &
  pids+=($!)
}

# A display of our own, on a free number, with no TCP listener; exported as DISPLAY. -noreset: a
# later client must not meet a server resetting after an earlier one left.
start_private_display() {
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$work/display" \
    2>"$work/xvfb.log" &
  pids+=($!)
  wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
}
