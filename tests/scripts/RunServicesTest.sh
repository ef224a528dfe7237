#!/usr/bin/env bash
# The local run (scripts/run) against services that cannot come up: a port another program holds
# stops the run with a message that names the port and what holds it, except the analyser's
# default port, which the simulator leaves for a free one (it says which, and the station is
# started pointed there). A rotor simulator that cannot make its line stops the run too. Every
# case runs the real script with settings and data folders of its own; it reaches the station
# only when every service came up. A run ended every way (its station closed, kill -9, its
# terminal's hang-ups at any pace) leaves nothing running, no port held and no list in its data
# folder; a second run beside a live one changes nothing. Also: the logins file the first run
# writes has one [Passwords] group.
#   RunServicesTest.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
SRC=$(cd "$1" && pwd)
BUILD=$(cd "$2" && pwd)

# The analyser's default port 8099 must be the test's own to hold. In a network namespace of its
# own it is; where none can be made, the case that needs it is skipped when another program holds
# 8099 already.
if [ -z "${ZOKI_RUN_TEST_NETNS:-}" ]; then
  ns=(unshare --net)
  [ "$(id -u)" -eq 0 ] || ns=(unshare --net --map-root-user)
  if "${ns[@]}" true 2>/dev/null; then
    exec env ZOKI_RUN_TEST_NETNS=1 "${ns[@]}" bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
  fi
  export ZOKI_RUN_TEST_NETNS=0
fi

. "$SRC/scripts/services.sh"
WORK=$(mktemp -d /tmp/zoki-run-test.XXXXXX)
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
# This build is configured, and its packages are there: the runs only bring the station up to date.
export BUILD_DIR="$BUILD" ZOKI_RUN_BUILT=1
# No display and Qt's own platform choice, as on a machine without a desktop: the run starts its
# virtual X server and the station shows its windows there.
unset ZOKI_CONFIG_DIR ZOKI_DATA_DIR ZOKI_ANALYSER_PORT ZOKI_ANALYSER_SIM ZOKI_ROTOR_SIM \
  ZOKI_ANALYSER_URL ZOKI_ROTOR_DEVICE DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$HOME"
DATA="$XDG_DATA_HOME/ZOKI"
LOGINS="$XDG_CONFIG_HOME/ZOKI Net/logins.ini"
SETTINGS="$XDG_CONFIG_HOME/ZOKI Net/settings.ini"
OUT="$WORK/run.out"
HOLDERS=()
RUN_PID=""
STATION_PID=""

cleanup() {
  local p
  [ -n "$STATION_PID" ] && zoki_stop_pid "$STATION_PID"
  [ -n "$RUN_PID" ] && zoki_stop_pid "$RUN_PID"
  for p in "${HOLDERS[@]}"; do zoki_stop_pid "$p"; done
  # A database server a failed case left behind.
  [ -s "$DATA/mariadb/mariadbd.pid" ] && zoki_stop_pid "$(cat "$DATA/mariadb/mariadbd.pid")"
  rm -rf "$WORK"
}
trap cleanup EXIT

failures=0
case_failed=0
start_case() {
  CASE="$1"
  case_failed=0
}
end_case() {
  [ "$case_failed" -eq 1 ] || echo "ok - $CASE"
}
fail() {
  echo "not ok - $CASE: $*"
  echo "--- the run printed:"
  cat "$OUT" 2>/dev/null
  echo "---"
  case_failed=1
  failures=$((failures + 1))
}
expect_in_output() {
  grep -Fq -- "$1" "$OUT" || fail "the run did not say \"$1\""
}

# hold PORT: a program that listens on 127.0.0.1:PORT until the test ends; sets HOLDER to its pid.
hold() {
  local ready="$WORK/hold.$1"
  /usr/bin/python3 -c '
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen()
print("ready", flush=True)
time.sleep(3600)' "$1" >"$ready" 2>&1 &
  HOLDER=$!
  HOLDERS+=("$HOLDER")
  zoki_wait_for_line "$ready" '^ready' "$HOLDER"
}
release() {
  zoki_stop_pid "$1"
}

# run_stops [NAME=VALUE...]: runs the script to its end, with those variables; it must fail
# before it starts the station.
run_stops() {
  timeout 300 env "$@" "$SRC/scripts/run" >"$OUT" 2>&1 </dev/null
  local rc=$?
  [ "$rc" -ne 0 ] || fail "the run ended with 0"
  [ "$rc" -ne 124 ] || fail "the run did not end within 300 s"
  ! grep -q 'starting the station' "$OUT" || fail "the station was started"
}

# alive PID: whether the process runs (one that has ended and waits to be collected does not:
# the system's first process may never collect what a run that ended left it).
alive() {
  [ -n "$(zoki_start_time "$1")" ]
}

# services_down: every service the run started has stopped again.
services_down() {
  if [ -s "$DATA/mariadb/mariadbd.pid" ] && alive "$(cat "$DATA/mariadb/mariadbd.pid")"; then
    fail "the database server still runs"
  fi
  if [ -n "${FTP_PORT:-}" ] && zoki_port_taken "$FTP_PORT"; then
    fail "the FTP server still listens on $FTP_PORT"
  fi
}

# descendants PID: the processes below PID.
descendants() {
  local kids k
  kids=$(ps -o pid= --ppid "$1" 2>/dev/null) || return 0
  for k in $kids; do
    echo "$k"
    descendants "$k"
  done
}

start_case "logins go into the file's own [Passwords] group; the rest of the file stays as it was"
mkdir -p "$WORK/merge"
merge_case() {  # merge_case BEFORE EXPECTED: the file before, and after two lines were added
  local f="$WORK/merge/logins.ini"
  rm -f "$f"
  [ "$1" = "<none>" ] || printf '%b' "$1" >"$f"
  printf 'New\\Key=1\nNew\\Other=2\n' | zoki_add_logins "$f" || fail "zoki_add_logins failed"
  [ "$(cat "$f")" = "$(printf '%b' "$2")" ] || fail "from '$1' it made '$(cat "$f")'"
  [ "$(stat -c %a "$f")" = 600 ] || fail "mode $(stat -c %a "$f")"
}
merge_case '<none>' '[Passwords]\nNew\\Key=1\nNew\\Other=2'
merge_case '; mine\n[Colours]\nx=1' '; mine\n[Colours]\nx=1\n\n[Passwords]\nNew\\Key=1\nNew\\Other=2'
merge_case '; mine\n[passwords]\nFTP\\UserName=me\n\n[Colours]\nx=1\n' \
  '; mine\n[passwords]\nFTP\\UserName=me\nNew\\Key=1\nNew\\Other=2\n\n[Colours]\nx=1'
merge_case '[Passwords]\r\nA=1' '[Passwords]\r\nA=1\r\nNew\\Key=1\r\nNew\\Other=2\r'
end_case

start_case "an analyser port chosen with ZOKI_ANALYSER_PORT and taken stops the run"
port=$(zoki_free_port)
hold "$port"
run_stops ZOKI_ANALYSER_PORT="$port"
expect_in_output "cannot listen on 127.0.0.1:$port (ZOKI_ANALYSER_PORT)"
expect_in_output "taken by python3 (pid $HOLDER)"
release "$HOLDER"
FTP_PORT=$(sed -n 's/^FTPPort=//p' "$SETTINGS" 2>/dev/null | head -n 1)
[ -n "$FTP_PORT" ] || fail "the first run pointed the status report nowhere"
services_down
end_case

start_case "the first run writes its logins into one [Passwords] group"
[ "$(grep -ci '^\[passwords\]' "$LOGINS")" -eq 1 ] || fail "$(grep -ci '^\[passwords\]' "$LOGINS") groups"
grep -q '^Database\\LocalHost\\Password=.' "$LOGINS" || fail "no database login"
grep -q '^FTP\\Password=.' "$LOGINS" || fail "no FTP login"
[ "$(stat -c %a "$LOGINS")" = 600 ] || fail "mode $(stat -c %a "$LOGINS")"
end_case

# start_run: starts the script in the background and waits until it has started the station;
# sets RUN_PID, and STATION_PID (empty when the station was not started).
start_run() {
  "$SRC/scripts/run" >"$OUT" 2>&1 </dev/null &
  RUN_PID=$!
  STATION_PID=""
  for _ in $(seq 1 1200); do
    for p in $(descendants "$RUN_PID"); do
      [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$BUILD/control/zoki" ] && STATION_PID=$p
    done
    [ -n "$STATION_PID" ] && break
    kill -0 "$RUN_PID" 2>/dev/null || break
    sleep 0.5
  done
}

# stop_run: ends the station the run started and waits for the run to end.
stop_run() {
  kill "$STATION_PID"
  wait "$RUN_PID"
  STATION_PID=""
  RUN_PID=""
}

start_case "the analyser's port 8099 taken: the simulator takes a free one and the station calls it there"
if hold 8099; then
  start_run
  if [ -z "$STATION_PID" ]; then
    fail "the station was not started"
  else
    expect_in_output "port 8099 is taken by python3 (pid $HOLDER)"
    url=$(grep -Eo 'listens on http://127\.0\.0\.1:[0-9]+/bin' "$OUT" | head -n 1)
    url=${url#listens on }
    if [ -z "$url" ] || [ "$url" = "http://127.0.0.1:8099/bin" ]; then
      fail "the run named no other port"
    else
      tr '\0' '\n' <"/proc/$STATION_PID/environ" | grep -qx "ZOKI_ANALYSER_URL=$url" ||
        fail "the station was not pointed at $url"
      server=$(/usr/bin/python3 -c '
import sys, urllib.error, urllib.request
try:
    urllib.request.urlopen(sys.argv[1], timeout=10)
except urllib.error.HTTPError as e:
    print(e.headers.get("Server", ""))' "$url")
      [ "$server" = "zoki-analyser-sim" ] || fail "no analyser simulator answers at $url"
    fi
    stop_run
    services_down
    sim_port=${url##*:}
    sim_port=${sim_port%%/*}
    [ -z "$sim_port" ] || ! zoki_port_taken "$sim_port" || fail "the simulator still listens"
  fi
  release "$HOLDER"
  end_case
elif [ "$ZOKI_RUN_TEST_NETNS" = 1 ]; then
  fail "could not hold port 8099 in a network namespace of its own"
else
  echo "skipped - $CASE: another program holds 8099 and no network namespace can be made"
fi

start_case "a second run while one runs stops at once, names the first and changes nothing"
start_run
if [ -z "$STATION_PID" ]; then
  fail "the first run did not start the station"
else
  first_out="$WORK/first-run.out"
  cp "$OUT" "$first_out"
  before=$(cd "$WORK" && find config data home -path data/ZOKI/mariadb/data -prune -o -printf '%p %s %T@\n' 2>/dev/null | sort)
  ftp_port=$(sed -n 's/^FTPPort=//p' "$SETTINGS" | head -n 1)
  timeout 60 "$SRC/scripts/run" >"$OUT" 2>&1 </dev/null
  rc=$?
  [ "$rc" -ne 0 ] && [ "$rc" -ne 124 ] || fail "the second run ended with $rc"
  expect_in_output "the station already runs from this data folder ($DATA): scripts/run, pid $RUN_PID"
  ! grep -Eq 'setup:|Building|cannot listen|taken by' "$OUT" || fail "the second run went on"
  after=$(cd "$WORK" && find config data home -path data/ZOKI/mariadb/data -prune -o -printf '%p %s %T@\n' 2>/dev/null | sort)
  [ "$before" = "$after" ] || fail "the second run changed files: $(diff <(echo "$before") <(echo "$after"))"
  alive "$STATION_PID" || fail "the first run's station ended"
  zoki_port_taken "$ftp_port" || fail "the first run's FTP server ended"
  mariadb-admin --no-defaults --socket="$DATA/mariadb/mysql.sock" -u"$(id -un)" ping >/dev/null 2>&1 ||
    fail "the first run's database server ended"
  stop_run
  services_down
  [ ! -e "$DATA/run.pid" ] || fail "the first run left its claim on the data folder"
fi
end_case

# noted_pids: the pids the running run noted in the data folder, one a line.
noted_pids() {
  cut -d' ' -f1 "$DATA/run.services" 2>/dev/null
}
# gone PID...: waits up to 30 s until none of the processes is alive.
gone() {
  local p _
  for _ in $(seq 1 120); do
    for p in "$@"; do alive "$p" && break; p=""; done
    [ -z "$p" ] && return 0
    sleep 0.25
  done
  return 1
}

# start_session_run: starts the script leading a session of its own, as in a terminal (a hang-up
# reaches that session), and waits until its station has shown its main window; sets RUN_PID and
# STATION_PID (empty when the station did not show), STARTED (every process the run started: the
# noted ones and every one below the run) and PORTS (where its services listen).
start_session_run() {
  setsid "$SRC/scripts/run" >"$OUT" 2>&1 </dev/null &
  RUN_PID=$!
  STATION_PID=""
  local station _
  for _ in $(seq 1 1200); do
    station=$(awk '$3 == "station" {print $1}' "$DATA/run.services" 2>/dev/null)
    if [ -n "$station" ] && shown "$station"; then
      STATION_PID=$station
      STARTED="$(noted_pids) $(descendants "$RUN_PID")"
      PORTS=$(run_ports)
      return 0
    fi
    kill -0 "$RUN_PID" 2>/dev/null || return 0
    sleep 0.25
  done
}
# shown PID: whether the program PID shows a window on its X server.
shown() {
  local env; env=$(tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null) || return 1
  env DISPLAY="$(sed -n 's/^DISPLAY=//p' <<<"$env")" XAUTHORITY="$(sed -n 's/^XAUTHORITY=//p' <<<"$env")" \
    xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1
}
# run_ports: the ports the running run's services listen on.
run_ports() {
  cat "$DATA/mariadb/port"
  echo "$FTP_PORT"
  grep -Eo 'http://127\.0\.0\.1:[0-9]+' "$DATA/analyser-sim.log" | head -n 1 | sed 's/.*://'
}
# clear_leftovers: ends what a run that failed a case left, so that the next case starts clean.
clear_leftovers() {
  local p
  for p in $(awk '$3 == "station" {print $1}' "$DATA/run.services" 2>/dev/null) \
    $(awk '$3 != "station" {print $1}' "$DATA/run.services" 2>/dev/null); do
    zoki_stop_pid "$p"
  done
  rm -f "$DATA/run.pid" "$DATA/run.services"
}
# nothing_left PIDS PORTS [OUTPUT]: every process and port of a run that ended is gone, and so are
# its lists in the data folder (within 30 s: the station closes, the database shuts down); its
# station ended before its X server (OUTPUT: what the run printed, default $OUT).
nothing_left() {
  local p _
  gone $1 || fail "processes of the run outlived it: $(for p in $1; do alive "$p" && ps -o pid=,comm= -p "$p"; done)"
  for p in $2; do zoki_port_taken "$p" && fail "port $p is still taken"; done
  for _ in $(seq 1 120); do
    [ ! -e "$DATA/run.services" ] && [ ! -e "$DATA/run.pid" ] && break
    sleep 0.25
  done
  [ ! -e "$DATA/run.services" ] && [ ! -e "$DATA/run.pid" ] || fail "the run left its lists in the data folder"
  ! grep -q 'X11 connection broke' "${3:-$OUT}" || fail "the station lost its X server before it ended"
  services_down
}

start_case "a run killed with kill -9: what it started ends, the station first; a run started at once waits for that"
start_session_run
if [ -z "$STATION_PID" ]; then
  fail "the run did not start the station"
else
  kill -9 "$RUN_PID"
  wait "$RUN_PID" 2>/dev/null
  RUN_PID=""
  STATION_PID=""
  killed_out="$WORK/killed-run.out"
  mv "$OUT" "$killed_out"
  port=$(zoki_free_port)
  hold "$port"
  run_stops ZOKI_ANALYSER_PORT="$port"
  release "$HOLDER"
  ! grep -q 'left its station running' "$OUT" || fail "the next run found the killed run's station still running"
  expect_in_output "cannot listen on 127.0.0.1:$port (ZOKI_ANALYSER_PORT)"
  nothing_left "$STARTED" "$PORTS" "$killed_out"
  [ "$case_failed" -eq 0 ] || clear_leftovers
fi
end_case

start_case "a run killed with its watch: the next one names the station it left and changes nothing, then ends what it left"
start_run
if [ -z "$STATION_PID" ]; then
  fail "the run did not start the station"
else
  left=$(awk '$3 != "station" && $3 != "watch" {print $1}' "$DATA/run.services")
  [ "$(echo "$left" | wc -w)" -eq 5 ] || fail "the run noted $(echo "$left" | wc -w) services: $(cat "$DATA/run.services")"
  killed=$RUN_PID
  # The watch first: it would end what the run started once the run is gone.
  kill -9 $(awk '$3 == "watch" {print $1}' "$DATA/run.services") "$RUN_PID"
  wait "$RUN_PID" 2>/dev/null
  RUN_PID=""
  before=$(cd "$WORK" && find config data home -path data/ZOKI/mariadb/data -prune -o -printf '%p %s %T@\n' 2>/dev/null | sort)
  timeout 60 "$SRC/scripts/run" >"$OUT" 2>&1 </dev/null
  rc=$?
  [ "$rc" -ne 0 ] && [ "$rc" -ne 124 ] || fail "the run after the killed one ended with $rc"
  expect_in_output "that was killed (scripts/run, pid $killed) left its station running: pid $STATION_PID"
  expect_in_output "kill $STATION_PID"
  ! grep -Eq 'cannot listen|Stop that program|setup:|Building' "$OUT" || fail "the run went on, or advised another station"
  after=$(cd "$WORK" && find config data home -path data/ZOKI/mariadb/data -prune -o -printf '%p %s %T@\n' 2>/dev/null | sort)
  [ "$before" = "$after" ] || fail "the run changed files: $(diff <(echo "$before") <(echo "$after"))"
  for p in $STATION_PID $left; do alive "$p" || fail "process $p of the killed run ended"; done

  # Its station closed: the next run ends the services the killed run left, then goes its way
  # (here it stops at an analyser port that is taken, after its database and FTP server came
  # up where the killed run's were).
  kill "$STATION_PID"
  gone "$STATION_PID" || fail "the station did not end"
  STATION_PID=""
  port=$(zoki_free_port)
  hold "$port"
  run_stops ZOKI_ANALYSER_PORT="$port"
  release "$HOLDER"
  expect_in_output "cannot listen on 127.0.0.1:$port (ZOKI_ANALYSER_PORT)"
  expect_in_output "that was killed (scripts/run, pid $killed) left services running; ended them:"
  for p in $left; do grep -q "(pid $p)" "$OUT" || fail "the run did not name process $p"; done
  gone $left || fail "what the killed run left still runs"
  [ ! -e "$DATA/run.services" ] && [ ! -e "$DATA/run.pid" ] || fail "the run left its lists in the data folder"
  services_down
fi
end_case

# hang_up PATTERN: hangs up the run's session: twice, PATTERN seconds apart, or "stream": once
# every 20 us for 5 ms.
hang_up() {
  /usr/bin/python3 -c '
import os, signal, sys, time
group, pattern = int(sys.argv[1]), sys.argv[2]
def pause(seconds):  # to the microsecond, as a sleep is not
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pass
def hang_up():
    try:
        os.killpg(group, signal.SIGHUP)
    except ProcessLookupError:
        pass
if pattern == "stream":
    end = time.monotonic() + 0.005
    while time.monotonic() < end:
        hang_up()
        pause(0.00002)
else:
    hang_up()
    pause(float(pattern))
    hang_up()' "$RUN_PID" "$1"
}

start_case "hang-ups of the run's terminal, however they come, end the station first, then every service"
# A closing terminal sends its run a hang-up, often a second one a few milliseconds later. A
# signal that comes after a shell has begun to end but before it has shut further signals out
# ends the shell at once; that gap is a fraction of a millisecond wide, so besides two hang-ups at
# a few delays, one pattern is a stream of them 20 us apart for 5 ms, which always meets it.
for pattern in "0" "0.001" "0.002" "0.005" "stream" "stream"; do
  start_session_run
  if [ -z "$STATION_PID" ]; then
    fail "the run did not start the station (hang-ups: $pattern)"
    break
  fi
  # The shell would report the hang-up that ended the run, as soon as it sees it.
  { hang_up "$pattern"; wait "$RUN_PID"; } 2>/dev/null
  RUN_PID=""
  STATION_PID=""
  before=$failures
  nothing_left "$STARTED" "$PORTS"
  if [ "$failures" -ne "$before" ]; then
    echo "# (hang-ups: $pattern)"
    clear_leftovers
    break
  fi
done
end_case

start_case "a claim left by a run that was killed does not stop the next run"
sleep 0.1 &
dead=$!
wait "$dead"
echo "$dead" >"$DATA/run.pid"
mkdir -p "$DATA/rotor-line/in-the-way"
run_stops
! grep -q 'already runs' "$OUT" || fail "the next run took the dead run for a live one"
expect_in_output "the rotor simulator did not start"
# A run killed as it wrote its claim leaves it empty.
: >"$DATA/run.pid"
run_stops
! grep -q 'cannot claim' "$OUT" || fail "an empty claim stopped the run"
expect_in_output "the rotor simulator did not start"
rm -rf "$DATA/rotor-line"
[ ! -e "$DATA/run.pid" ] || fail "the run left its claim on the data folder"
services_down
end_case

start_case "the database's port taken stops the run"
db_port=$(cat "$DATA/mariadb/port")
hold "$db_port"
run_stops
expect_in_output "database server cannot listen on 127.0.0.1:$db_port"
expect_in_output "taken by python3 (pid $HOLDER)"
expect_in_output "$DATA/mariadb/port"
release "$HOLDER"
services_down
end_case

start_case "the status report's FTP port taken stops the run"
hold "$FTP_PORT"
run_stops
expect_in_output "FTP server cannot listen on 127.0.0.1:$FTP_PORT"
expect_in_output "taken by python3 (pid $HOLDER)"
expect_in_output '"FTPPort"'
release "$HOLDER"
services_down
end_case

start_case "a rotor simulator that cannot make its line stops the run"
mkdir -p "$DATA/rotor-line/in-the-way"
run_stops
expect_in_output "the rotor simulator did not start"
expect_in_output "cannot link $DATA/rotor-line"
rm -rf "$DATA/rotor-line"
services_down
end_case

start_case "a database that cannot be created (a full disk) stops the run, and the next run creates it"
(
  # A data folder of its own, on a disk too small for the database's logs (a file size limit
  # stands in for a full disk where no file system can be mounted).
  export XDG_DATA_HOME="$WORK/data-full"
  fresh="$XDG_DATA_HOME/ZOKI/mariadb"
  ulimit -S -f 20480
  run_stops
  expect_in_output "the station's database could not be created in $fresh/data"
  [ ! -e "$fresh/data" ] && [ ! -e "$fresh/data.new" ] || fail "a half-made database was left in $fresh"
  ulimit -S -f "$(ulimit -H -f)"
  # The next run gets past the database (its rotor line is in the way, so it stops there).
  mkdir -p "$XDG_DATA_HOME/ZOKI/rotor-line/in-the-way"
  run_stops
  expect_in_output "the rotor simulator did not start"
  [ -d "$fresh/data/mysql" ] || fail "the next run did not create the database"
  [ -s "$fresh/mariadbd.pid" ] && zoki_stop_pid "$(cat "$fresh/mariadbd.pid")"
  exit "$case_failed"
) || { case_failed=1; failures=$((failures + 1)); }
end_case

start_case "the logins file keeps one [Passwords] group over the runs"
[ "$(grep -ci '^\[passwords\]' "$LOGINS")" -eq 1 ] || fail "$(grep -ci '^\[passwords\]' "$LOGINS") groups"
end_case

echo "$failures failed"
[ "$failures" -eq 0 ]
