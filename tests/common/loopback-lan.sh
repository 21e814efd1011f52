# Shared by the shell tests that run the real program against stand-ins on loopback. Source it
# after defining `work` (a scratch folder), `fail` (reports and exits) and an array `pids` that
# collects the background processes to end.

lab_hosts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../lab/hosts" && pwd)

# Waits for the command after it to succeed; events, not fixed sleeps, end it. $1 seconds only
# guard against a hang: TREVASK_TEST_PATIENCE (a whole factor, 1 when unset) stretches them on a
# machine busier than any seen so far.
wait_for() {
  local limit=$1
  shift
  local patience=${TREVASK_TEST_PATIENCE:-1}
  [[ $patience =~ ^[1-9][0-9]?$|^100$ ]] || patience=1
  local deadline=$((SECONDS + limit * patience))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# A host on the loopback network at address $1, named $2: it answers the node-status request and
# serves the version file on port 80 (from $work/www). Returns once both listen: a search started
# before would find no one on a busy machine.
start_loopback_server() {
  local address=$1 name=$2
  mkdir -p "$work/www/tarvolo"
  echo 1.0.0.1 >"$work/www/tarvolo/version.txt"
  python3 "$lab_hosts/netbios_host.py" --address "$address" --name "$name" --mode answer \
    --lifetime 600 >"$work/netbios.log" 2>&1 &
  pids+=($!)
  python3 -u -m http.server --bind "$address" --directory "$work/www" 80 \
    >"$work/http.log" 2>&1 &
  pids+=($!)
  wait_for 120 grep -q "listening on $address:137" "$work/netbios.log" ||
    fail "the node-status stand-in did not start: $(cat "$work/netbios.log")"
  wait_for 120 grep -q "Serving HTTP on $address port 80" "$work/http.log" ||
    fail "the web server did not start: $(cat "$work/http.log")"
}

# A display of our own, on a free number, with no TCP listener; exported as DISPLAY. -noreset: a
# later client must not meet a server resetting after an earlier one left.
start_private_display() {
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$work/display" \
    2>"$work/xvfb.log" &
  pids+=($!)
  wait_for 60 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
}
