#!/usr/bin/env bash
# A private CUPS scheduler for the print-queue tests: its own configuration,
# spool and state in DIR, reachable only through DIR/cups.sock (and, when
# PRIVATE_CUPSD_PORT is set, 127.0.0.1:PORT under any host name that a test
# makes resolve to it). With PRIVATE_CUPSD_PRESERVE_JOB_FILES set, that is
# its PreserveJobFiles (No: a job's document goes once it printed). It never
# touches the machine's own CUPS. A request above 256 KB is refused (413), so that a test can have
# a job created and its document refused.
#
#   private-cupsd.sh start DIR [OWNER]   start it; prints CUPS_SERVER=DIR/cups.sock.
#                                        With OWNER (a process id) it also ends
#                                        when that process ends and DIR goes,
#                                        so a crashed or killed test leaves
#                                        neither scheduler nor folder behind.
#   private-cupsd.sh add DIR NAME URI    add a raw queue (no filters), enabled
#   private-cupsd.sh remove DIR NAME     delete a queue
#   private-cupsd.sh reject|accept DIR NAME    the queue refuses / takes new jobs
#   private-cupsd.sh disable|enable DIR NAME   the queue holds / prints its jobs
#   private-cupsd.sh forbid|permit DIR NAME    no user may / every user may print
#   private-cupsd.sh stop DIR            stop it and remove DIR
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|add|remove|stop DIR ..." >&2; exit 2; }
sock="$dir/cups.sock"
export CUPS_SERVER="$sock"

# Ends the scheduler (at most 5 s, then SIGKILL), then removes DIR, but only
# a DIR that start made its own (it holds start's mark).
stop_and_remove() {
  local pid
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/cupsd.pid"
  fi
  if [ -f "$dir/private-cupsd.mark" ]; then rm -rf -- "$dir"; fi
}

find_tool() {
  local t
  for t in "$1" "/usr/sbin/$1" "/usr/bin/$1"; do
    if command -v "$t" >/dev/null 2>&1; then command -v "$t"; return 0; fi
  done
  echo "private-cupsd: $1 is not installed" >&2
  return 1
}

case "$cmd" in
start)
  owner=${3:-}
  port=${PRIVATE_CUPSD_PORT:-}
  cupsd=$(find_tool cupsd)
  mkdir -p "$dir"/{spool,cache,state,log,tmp,ppd,ssl}
  : >"$dir/private-cupsd.mark"
  {
    echo "Listen $sock"
    if [ -n "$port" ]; then echo "Listen 127.0.0.1:$port"; echo "ServerAlias *"; fi
    if [ -n "${PRIVATE_CUPSD_PRESERVE_JOB_FILES:-}" ]; then echo "PreserveJobFiles $PRIVATE_CUPSD_PRESERVE_JOB_FILES"; fi
    cat <<'CONF'
Browsing Off
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
LogLevel warn
MaxLogSize 0
MaxRequestSize 256k
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
<Policy forbidden>
  <Limit Create-Job Print-Job Print-URI Validate-Job Send-Document>
    AuthType Default
    Require user velnorix-nobody-at-all
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
  } >"$dir/cupsd.conf"
  cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
StateDir $dir/state
CacheDir $dir/cache
RequestRoot $dir/spool
TempDir $dir/tmp
ServerKeychain $dir/ssl
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
DataDir /usr/share/cups
ServerBin /usr/lib/cups
CONF
  "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$dir/cupsd.pid"
  lpstat=$(find_tool lpstat)
  for _ in $(seq 1 100); do
    if [ -S "$sock" ] && "$lpstat" -r 2>/dev/null | grep -q 'is running'; then
      if [ -n "$owner" ]; then
        pid=$(cat "$dir/cupsd.pid")
        ( while kill -0 "$owner" 2>/dev/null && kill -0 "$pid" 2>/dev/null; do sleep 1; done
          if kill -0 "$owner" 2>/dev/null; then kill "$pid" 2>/dev/null; else stop_and_remove; fi
        ) </dev/null >/dev/null 2>&1 &
      fi
      echo "CUPS_SERVER=$sock"
      exit 0
    fi
    if ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "private-cupsd: the scheduler did not start:" >&2
  cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null >&2 || true
  kill "$(cat "$dir/cupsd.pid")" 2>/dev/null || true
  exit 1
  ;;
add)
  name=${3:?queue name}; uri=${4:?device uri}
  lpadmin=$(find_tool lpadmin)
  # CUPS 2.4 still takes the raw model (with a deprecation warning); should a
  # later one refuse it, a queue without a model is raw as well.
  "$lpadmin" -p "$name" -v "$uri" -m raw -E 2>/dev/null || "$lpadmin" -p "$name" -v "$uri" -E
  ;;
remove)
  name=${3:?queue name}
  "$(find_tool lpadmin)" -x "$name"
  ;;
reject|accept|disable|enable)
  name=${3:?queue name}
  "$(find_tool "cups$cmd")" "$name"
  ;;
forbid|permit)
  name=${3:?queue name}
  policy=forbidden; [ "$cmd" = permit ] && policy=default
  "$(find_tool lpadmin)" -p "$name" -o printer-op-policy="$policy"
  ;;
stop)
  stop_and_remove
  ;;
*)
  echo "usage: $0 start|add|remove|reject|accept|disable|enable|forbid|permit|stop DIR ..." >&2
  exit 2
  ;;
esac
