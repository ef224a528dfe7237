# Sourced by scripts/test and scripts/run: starts and stops the private services ZOKI's tests and
# local run use. Every service gets its own folder, binds to 127.0.0.1 on a free port and is
# stopped by its pid.

zoki_free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# zoki_port_taken PORT: whether a server could not listen on 127.0.0.1:PORT because something
# holds the port (bound as the servers bind, so a connection lingering after its end does not count).
zoki_port_taken() {
  ! /usr/bin/python3 -c '
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))' "$1" 2>/dev/null
}

# zoki_port_holder PORT: the program listening on the TCP port, as "NAME (pid N)"; "another
# program" when that cannot be told (it runs as another user, or ss is missing).
zoki_port_holder() {
  local users
  users=$(ss -H -ltnp "sport = :$1" 2>/dev/null | grep -o 'users:(("[^"]*",pid=[0-9]*' | head -n 1)
  if [ -z "$users" ]; then
    echo "another program"
    return 0
  fi
  users=${users#users:((\"}
  printf '%s (pid %s)\n' "${users%%\"*}" "${users##*pid=}"
}

# zoki_wait_for_line LOG PATTERN PID: waits up to 10 s for a line matching PATTERN in LOG (a
# service says there that it serves); gives up at once when the process PID ends.
zoki_wait_for_line() {
  local log="$1" pattern="$2" pid="$3" i
  for i in $(seq 1 40); do
    grep -Eq "$pattern" "$log" 2>/dev/null && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      grep -Eq "$pattern" "$log" 2>/dev/null
      return
    fi
    sleep 0.25
  done
  return 1
}

# zoki_service_failed NAME PID LOG: stops a service that did not come up and says why, with what
# it wrote.
zoki_service_failed() {
  local name="$1" pid="$2" log="$3"
  zoki_stop_pid "$pid"
  echo "run: $name did not start; its log $log ends:" >&2
  tail -n 20 "$log" >&2
}

# zoki_start_mariadb DIR [PORT]: a throwaway MariaDB with its data and socket under DIR, on PORT
# (default: a free one; a test that restarts its server gives the old port again). Exports
# ZOKI_TEST_MYSQL_HOST/PORT/USER/PASSWORD/SOCKET for the tests.
zoki_start_mariadb() {
  local dir="$1"
  local user_opt=()
  if [ "$(id -u)" -eq 0 ]; then user_opt=(--user=root); fi
  # Each server has a temporary folder of its own: a server clears the "#sql" files it finds in
  # its temporary folder when it starts, which would break another one starting beside it.
  mkdir -p "$dir/data" "$dir/tmp"
  if [ ! -d "$dir/data/mysql" ]; then
    mariadb-install-db --no-defaults "${user_opt[@]}" --datadir="$dir/data" --tmpdir="$dir/tmp" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 || {
        cat "$dir/install.log" >&2; return 1; }
  fi
  local port="${2:-}"
  [ -n "$port" ] || port=$(zoki_free_port)
  mariadbd --no-defaults "${user_opt[@]}" --datadir="$dir/data" --tmpdir="$dir/tmp" \
    --socket="$dir/mysql.sock" --port="$port" --bind-address=127.0.0.1 --skip-log-bin \
    --pid-file="$dir/mariadbd.pid" >"$dir/mariadbd.log" 2>&1 &
  ZOKI_MARIADB_PID=$!
  local i
  for i in $(seq 1 120); do
    if mariadb-admin --no-defaults --socket="$dir/mysql.sock" -uroot ping >/dev/null 2>&1; then
      break
    fi
    if ! kill -0 "$ZOKI_MARIADB_PID" 2>/dev/null; then
      cat "$dir/mariadbd.log" >&2; return 1
    fi
    sleep 0.25
  done
  mariadb-admin --no-defaults --socket="$dir/mysql.sock" -uroot ping >/dev/null 2>&1 || {
    cat "$dir/mariadbd.log" >&2; return 1; }
  # A TCP login for the tests, as a station's login would be.
  mariadb --no-defaults --socket="$dir/mysql.sock" -uroot <<SQL
CREATE USER IF NOT EXISTS 'zoki'@'127.0.0.1' IDENTIFIED BY 'zoki-test';
CREATE USER IF NOT EXISTS 'zoki'@'localhost' IDENTIFIED BY 'zoki-test';
GRANT ALL PRIVILEGES ON *.* TO 'zoki'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO 'zoki'@'localhost';
FLUSH PRIVILEGES;
SQL
  export ZOKI_TEST_MYSQL_HOST=127.0.0.1
  export ZOKI_TEST_MYSQL_PORT="$port"
  export ZOKI_TEST_MYSQL_USER=zoki
  export ZOKI_TEST_MYSQL_PASSWORD=zoki-test
  export ZOKI_TEST_MYSQL_SOCKET="$dir/mysql.sock"
}

zoki_stop_pid() {
  local pid="$1"
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  local i
  for i in $(seq 1 80); do
    [ -n "$(zoki_start_time "$pid")" ] || return 0
    sleep 0.25
  done
  kill -9 "$pid" 2>/dev/null || true
}

# zoki_load_station_db SOCKET USER DATABASE: creates the database when it is missing and loads
# the station's schema and catalogue into it. Both files may be loaded again: they only add what
# is missing.
zoki_load_station_db() {
  local sock="$1" user="$2" name="$3"
  local root; root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  local client=(mariadb --no-defaults --default-character-set=utf8mb4 --socket="$sock" -u"$user")
  "${client[@]}" -e "CREATE DATABASE IF NOT EXISTS \`$name\` CHARACTER SET utf8mb4" &&
    "${client[@]}" "$name" <"$root/database/schema.sql" &&
    "${client[@]}" "$name" <"$root/database/catalogue.sql"
}

# The station's logins file, as the program finds it.
zoki_logins_file() {
  local dir="${ZOKI_CONFIG_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/ZOKI Net}"
  printf '%s/logins.ini\n' "$dir"
}

# zoki_add_logins FILE: adds the lines read from standard input (key=value) to the logins file's
# [Passwords] group, after the lines it holds (a second group of that name would only confuse a
# reader of the file). The file is created when missing and is replaced whole, readable by its
# owner only. The lines come on standard input so that no password shows on a command line.
zoki_add_logins() {
  local file="$1"
  mkdir -p "$(dirname "$file")" || return 1
  /usr/bin/python3 -c '
import os, re, sys, tempfile
path = os.path.realpath(sys.argv[1])
lines = [l for l in sys.stdin.read().splitlines() if l.strip()]
try:
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
        text = f.read()
except FileNotFoundError:
    text = ""
eol = "\r\n" if "\r\n" in text else "\n"
rows = text.splitlines(keepends=True)
if rows and not rows[-1].endswith(("\n", "\r")):
    rows[-1] += eol
header = re.compile(r"\s*\[([^]]*)\]\s*$")
start = next((i for i, r in enumerate(rows)
              if header.match(r) and header.match(r).group(1).strip().lower() == "passwords"), None)
if start is None:
    if any(r.strip() for r in rows):
        rows.append(eol)
    rows += ["[Passwords]" + eol] + [l + eol for l in lines]
else:
    end = next((i for i in range(start + 1, len(rows)) if header.match(rows[i])), len(rows))
    while end > start + 1 and not rows[end - 1].strip():
        end -= 1
    rows[end:end] = [l + eol for l in lines]
fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".logins-")
try:
    with os.fdopen(fd, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
        f.write("".join(rows))
        f.flush()
        os.fsync(f.fileno())
    os.chmod(tmp, 0o600)
    os.replace(tmp, path)
except BaseException:
    os.unlink(tmp)
    raise
' "$file"
}

# The station's data folder, as the program finds it.
zoki_data_dir() {
  printf '%s\n' "${ZOKI_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/ZOKI}"
}

# zoki_claim_data_dir: a local run holds its data folder (its database, FTP server, simulators and
# their ports) alone. The claim is the file run.pid there, made at once or not at all; a second run
# that finds it held by a run still alive stops, naming that run, and changes nothing. A run that
# has just ended may still be ending what it started (zoki_watch_run): this run waits for that. A
# claim left by a run that was killed with its watch is taken over, and what that run left running
# is dealt with first (zoki_end_leftovers): its station still alive stops this run too.
zoki_claim_data_dir() {
  local data; data=$(zoki_data_dir)
  local file="$data/run.pid" pid _
  mkdir -p "$data" || return 1
  for _ in 1 2; do
    pid=$(cat "$file" 2>/dev/null || true)
    if [ -n "$pid" ] && zoki_is_local_run "$pid"; then
      echo "run: the station already runs from this data folder ($data): scripts/run, pid $pid," \
        "started $(ps -o lstart= -p "$pid" | sed 's/^ *//'). It holds the station's database," \
        "FTP server and simulators; close that station (its main window, or Ctrl+C where it" \
        "runs) before starting it again. Nothing was changed." >&2
      return 1
    fi
    zoki_wait_for_watch "$pid"
    zoki_station_left "$pid" && return 1
    # A claim that is there (empty too, when its run was killed as it wrote it) is a dead run's.
    [ ! -e "$file" ] || rm -f "$file"
    if (set -C; echo "$$" >"$file") 2>/dev/null; then
      zoki_end_leftovers "$pid"
      return 0
    fi
  done
  echo "run: cannot claim the data folder $data (its file $file)." >&2
  return 1
}

# What a local run started, while it runs: one line a process, "PID START NAME", START being the
# process's start time, so that a pid the system has given to another program since does not
# count. The run's watch ends what the file names when the run ends, however it ends, and removes
# the file; when the watch was killed too (kill -9 of both), the next run on the data folder ends
# what it names.
zoki_services_file() {
  printf '%s/run.services\n' "$(zoki_data_dir)"
}

# zoki_start_time PID: the process's start time (clock ticks after boot); nothing when it is gone.
# A process that has ended counts as gone before its parent has collected it: a service whose run
# has ended belongs to the system's first process, which may never collect it.
zoki_start_time() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  # The fields after the command's name, which may hold blanks and parentheses itself.
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  [ "$1" != Z ] || return 0
  printf '%s\n' "${20}"
}

# zoki_note_service NAME PID: PID, started by this run, is its NAME ("station" for the station,
# "watch" for its watch).
zoki_note_service() {
  local name="$1" pid="$2" start
  [ -n "$pid" ] || return 0
  start=$(zoki_start_time "$pid")
  [ -n "$start" ] || return 0
  printf '%s %s %s\n' "$pid" "$start" "$name" >>"$(zoki_services_file)"
}

# zoki_start_service NAME COMMAND...: starts COMMAND in the background as the local run's service
# NAME, in a session of its own: a hang-up of the run's terminal reaches the run and the station
# only, and the station is stopped first, while the services it closes its work with are still
# there. The process notes itself as NAME before it becomes the service, so a run that ends at any
# moment leaves none of its services unnoted. Its output goes where the call's does: redirect the
# call, so that a log is emptied before the service starts. Sets ZOKI_SERVICE_PID.
zoki_start_service() {
  local name="$1"
  shift
  (zoki_note_service "$name" "$BASHPID" && exec setsid "$@") &
  ZOKI_SERVICE_PID=$!
}

# zoki_left_running: the processes of the services file still alive as they were noted, as
# "PID NAME" lines.
zoki_left_running() {
  local file; file=$(zoki_services_file)
  local pid start name
  [ -f "$file" ] || return 0
  while read -r pid start name; do
    [[ "$pid" =~ ^[0-9]+$ ]] || continue
    [ "$(zoki_start_time "$pid")" = "$start" ] || continue
    printf '%s %s\n' "$pid" "$name"
  done <"$file"
}

# zoki_killed_run OLD_RUN_PID: how the messages name a run that was killed.
zoki_killed_run() {
  printf 'a run of this data folder (%s) that was killed%s\n' "$(zoki_data_dir)" \
    "${1:+ (scripts/run, pid $1)}"
}

# zoki_station_left OLD_RUN_PID: whether a run that was killed left its station running on this
# data folder; if so, says how to end it and what the next run will then end. Changes nothing.
zoki_station_left() {
  local station="" pid name list=""
  while read -r pid name; do
    case "$name" in
      station) station=$pid ;;
      watch) ;;
      *) list="${list:+$list, }its $name (pid $pid)" ;;
    esac
  done < <(zoki_left_running)
  [ -n "$station" ] || return 1
  echo "run: $(zoki_killed_run "$1") left its station running: pid $station, started" \
    "$(ps -o lstart= -p "$station" | sed 's/^ *//'). That station still uses the data folder," \
    "so no other may start beside it. Close its main window, or end it with: kill $station." \
    "Then start scripts/run again: it ends what the killed run left running${list:+ ($list)}." \
    "Nothing was changed." >&2
  return 0
}

# zoki_end_noted: ends what the services file names and is still running, the station first (it
# closes its scan in the database, on its X server; both are still up), then the services; forgets
# the list. Prints what it ended, as "its NAME (pid N)" joined with commas.
zoki_end_noted() {
  local pid name station="" ended="" rest=()
  while read -r pid name; do
    case "$name" in
      station) station="$pid" ;;
      watch) ;;
      *) rest+=("$pid" "$name") ;;
    esac
  done < <(zoki_left_running)
  if [ -n "$station" ]; then
    zoki_stop_pid "$station"
    ended="its station (pid $station)"
  fi
  set -- "${rest[@]}"
  while [ $# -gt 0 ]; do
    zoki_stop_pid "$1"
    ended="${ended:+$ended, }its $2 (pid $1)"
    shift 2
  done
  rm -f "$(zoki_services_file)"
  printf '%s\n' "$ended"
}

# zoki_end_leftovers OLD_RUN_PID: ends the services a run that was killed left running (its station
# is gone: zoki_station_left), says which, and forgets them.
zoki_end_leftovers() {
  local ended; ended=$(zoki_end_noted)
  [ -z "$ended" ] || echo "run: $(zoki_killed_run "$1") left services running; ended them: $ended." >&2
}

# zoki_wait_for_watch OLD_RUN_PID: waits while the watch of a run that is gone still ends what that
# run started (zoki_watch_run; the station's close and the database's shutdown take seconds).
zoki_wait_for_watch() {
  local pid name watch="" said=""
  while :; do
    watch=""
    while read -r pid name; do
      [ "$name" = watch ] && watch="$pid"
    done < <(zoki_left_running)
    [ -n "$watch" ] || return 0
    if [ -z "$said" ]; then
      echo "run: the last run of this data folder${1:+ (scripts/run, pid $1)} has ended; its watch" \
        "(pid $watch) is still ending what it started. Waiting for it." >&2
      said=1
    fi
    sleep 0.25
  done
}

# zoki_is_local_run PID: whether PID is a scripts/run that is alive.
zoki_is_local_run() {
  [[ "$1" =~ ^[0-9]+$ ]] && [ -r "/proc/$1/cmdline" ] &&
    tr '\0' '\n' <"/proc/$1/cmdline" 2>/dev/null | grep -Eq '(^|/)scripts/run$'
}

# zoki_end_run RUN_PID: ends what the run RUN_PID started (zoki_end_noted) and gives up the claim
# zoki_claim_data_dir made for it. Does nothing once the claim is not that run's (ended already,
# or taken over by the next run).
zoki_end_run() {
  local claim; claim="$(zoki_data_dir)/run.pid"
  [ "$(cat "$claim" 2>/dev/null)" = "$1" ] || return 0
  zoki_end_noted >/dev/null
  rm -f "$claim"
}

# zoki_watch_run: what this run starts ends with it, however the run ends: at the station's end, a
# failure, Ctrl+C, a kill (-9 too), or a hang-up of its terminal, which often comes twice a few
# milliseconds apart, and a second signal can end a shell in the middle of its own clean-up. So the
# clean-up is the watch's, a process in a session of its own that ignores those signals from its
# start (a terminal's hang-up does not reach it). It waits on a pipe from the run: a line, or the
# pipe's close when the run is gone, however it went. Then it ends what the services file names,
# the station first, and gives up the run's claim on the data folder. Sets ZOKI_WATCH_PID.
zoki_watch_run() {
  local here; here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  local data; data=$(zoki_data_dir)
  local run=$$
  # The pipe's ends are closed in every program the run starts, so only the run holds it open.
  coproc ZOKI_WATCH_PIPE {
    trap '' HUP INT TERM PIPE
    ZOKI_DATA_DIR="$data" exec setsid bash -c '. "$1"; zoki_note_service watch "$$"; read -r _
      zoki_end_run "$2"' zoki-watch "$here/services.sh" "$run" >/dev/null
  }
  ZOKI_WATCH_PID=$ZOKI_WATCH_PIPE_PID
  ZOKI_WATCH_FD=${ZOKI_WATCH_PIPE[1]}
}

# zoki_end_watched_run: at the run's end, has its watch end what it started and waits for it;
# ends it here when the watch is gone.
zoki_end_watched_run() {
  local fd="${ZOKI_WATCH_FD:-}" pid="${ZOKI_WATCH_PID:-}"
  if [ -n "$fd" ]; then
    exec {fd}>&-
  fi
  [ -z "$pid" ] || wait "$pid" 2>/dev/null
  zoki_end_run $$
}

# zoki_start_station_mariadb: the local run's private MariaDB. Its data folder persists under the
# XDG data home; the first start creates it and loads the schema and catalogue into the station's
# database "zokiac7_zoki" and into "Test" (the "Test" database choice). When the logins file holds
# no LocalHost login, one is made for this server and written into it (mode 0600). Sets
# ZOKI_STATION_MARIADB_PID when this call started the server (empty when it was running already).
zoki_start_station_mariadb() {
  local dir; dir="$(zoki_data_dir)/mariadb"
  local sock="$dir/mysql.sock"
  local admin; admin=$(id -un)
  local user_opt=()
  if [ "$(id -u)" -eq 0 ]; then user_opt=(--user=root); fi
  ZOKI_STATION_MARIADB_PID=""
  mkdir -p "$dir" && chmod 700 "$dir" || return 1
  if [ ! -d "$dir/data/mysql" ]; then
    if [ -e "$dir/data" ]; then
      echo "run: $dir/data holds no database server's data (an earlier creation that failed?)." \
        "Move it away or remove it, and the next run creates the station's database anew." >&2
      return 1
    fi
    echo "run: creating the station's database in $dir/data (the first run only)" >&2
    # Created beside its place and moved there whole, so that a creation that fails half way (a
    # full disk) leaves nothing that a later run would take for a database.
    rm -rf "$dir/data.new"
    # The administrator is the operating-system user, over the socket only (no password exists).
    if ! mariadb-install-db --no-defaults "${user_opt[@]}" --datadir="$dir/data.new" --skip-test-db \
      >"$dir/install.log" 2>&1; then
      cat "$dir/install.log" >&2
      rm -rf "$dir/data.new"
      echo "run: the station's database could not be created in $dir/data (the lines above are" \
        "the database's own; $(df -h --output=avail "$dir" | tail -n 1 | tr -d ' ') free there)." \
        "The next run tries again." >&2
      return 1
    fi
    mv "$dir/data.new" "$dir/data" || return 1
  fi
  # The port is chosen once: the login written for it names it.
  if [ ! -s "$dir/port" ]; then zoki_free_port >"$dir/port"; fi
  local port; port=$(cat "$dir/port")
  if ! mariadb-admin --no-defaults --socket="$sock" -u"$admin" ping >/dev/null 2>&1; then
    if zoki_port_taken "$port"; then
      echo "run: the station's database server cannot listen on 127.0.0.1:$port: the port is" \
        "taken by $(zoki_port_holder "$port"). Stop that program, or give the database another" \
        "free port: write it into $dir/port and as Database\\LocalHost\\Port into" \
        "$(zoki_logins_file)." >&2
      return 1
    fi
    zoki_start_service "database server" mariadbd --no-defaults "${user_opt[@]}" --datadir="$dir/data" \
      --socket="$sock" --port="$port" --bind-address=127.0.0.1 --skip-log-bin \
      --pid-file="$dir/mariadbd.pid" >>"$dir/mariadbd.log" 2>&1
    ZOKI_STATION_MARIADB_PID=$ZOKI_SERVICE_PID
    local i
    for i in $(seq 1 120); do
      mariadb-admin --no-defaults --socket="$sock" -u"$admin" ping >/dev/null 2>&1 && break
      kill -0 "$ZOKI_STATION_MARIADB_PID" 2>/dev/null || break
      sleep 0.25
    done
    if ! mariadb-admin --no-defaults --socket="$sock" -u"$admin" ping >/dev/null 2>&1; then
      zoki_service_failed "the station's database server" "$ZOKI_STATION_MARIADB_PID" \
        "$dir/mariadbd.log"
      ZOKI_STATION_MARIADB_PID=""
      return 1
    fi
  fi
  if [ ! -f "$dir/loaded" ]; then
    echo "run: loading the station's schema and star catalogue into it (the first run only)" >&2
    zoki_load_station_db "$sock" "$admin" zokiac7_zoki &&
      zoki_load_station_db "$sock" "$admin" Test || return 1
    touch "$dir/loaded"
  fi
  zoki_write_station_login "$sock" "$admin" "$port"
}

# zoki_write_station_login SOCKET ADMIN PORT: when the logins file has no LocalHost login, makes a
# database user with a new random password for the station's two databases and writes the login
# into the file (created 0600 when missing; an existing file only gets the new lines).
zoki_write_station_login() {
  local sock="$1" admin="$2" port="$3"
  local file; file=$(zoki_logins_file)
  if [ -f "$file" ] && grep -Eiq 'LocalHost[\\/]+UserID|^\[[^]]*LocalHost\]' "$file"; then
    return 0
  fi
  local password; password=$(/usr/bin/python3 -c 'import secrets; print(secrets.token_hex(16))')
  mariadb --no-defaults --socket="$sock" -u"$admin" <<SQL || return 1
CREATE USER IF NOT EXISTS 'zoki'@'127.0.0.1';
CREATE USER IF NOT EXISTS 'zoki'@'localhost';
ALTER USER 'zoki'@'127.0.0.1' IDENTIFIED BY '$password';
ALTER USER 'zoki'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON \`zokiac7_zoki\`.* TO 'zoki'@'127.0.0.1', 'zoki'@'localhost';
GRANT ALL PRIVILEGES ON \`Test\`.* TO 'zoki'@'127.0.0.1', 'zoki'@'localhost';
FLUSH PRIVILEGES;
SQL
  {
    printf 'Database\\LocalHost\\UserID=zoki\n'
    printf 'Database\\LocalHost\\Database=zokiac7_zoki\n'
    printf 'Database\\LocalHost\\Host=127.0.0.1\n'
    printf 'Database\\LocalHost\\Port=%s\n' "$port"
    printf 'Database\\LocalHost\\Password=%s\n' "$password"
  } | zoki_add_logins "$file" || return 1
  echo "run: wrote a LocalHost database login for the station's private database into $file" >&2
}

# The station's settings file, as the program finds it.
zoki_settings_file() {
  local dir="${ZOKI_CONFIG_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/ZOKI Net}"
  printf '%s/settings.ini\n' "$dir"
}

# zoki_status_settings: prints the status report's settings as shell assignments (STATUS_DIR,
# STATUS_HOST, STATUS_PORT, STATUS_REMOTE), with the program's defaults for what is missing.
zoki_status_settings() {
  local data; data=$(zoki_data_dir)
  /usr/bin/python3 - "$(zoki_settings_file)" "$data" <<'PY'
import configparser, shlex, sys
path, data = sys.argv[1], sys.argv[2]
values = {"folder": data + "/www/", "ftphost": "127.0.0.1", "ftpport": "21",
          "ftpfolder": "/public_html/"}
p = configparser.ConfigParser(interpolation=None, strict=False)
try:
    p.read(path, encoding="utf-8")
except configparser.Error:
    pass
for section in p.sections():
    if section.lower() == "status":
        for key, value in p.items(section):
            value = value.strip()
            if len(value) >= 2 and value[0] == value[-1] == '"':
                value = value[1:-1]
            if key in values and value:
                values[key] = value
for name, key in (("STATUS_DIR", "folder"), ("STATUS_HOST", "ftphost"),
                  ("STATUS_PORT", "ftpport"), ("STATUS_REMOTE", "ftpfolder")):
    print("%s=%s" % (name, shlex.quote(values[key])))
PY
}

# zoki_start_station_ftp: the local run's FTP server for the status report (Debian's pyftpdlib),
# serving $XDG_DATA_HOME/ZOKI/ftp/root. When the settings have no "Status" group, the report is
# pointed at it (its port chosen once); when the logins file has no FTP login, one is generated
# for it and written into the file (created 0600 when missing). The server reads the login from
# that file, so it never appears on a command line. It starts only while the report's host is
# this machine. Sets ZOKI_STATION_FTP_PID, and STATUS_DIR to the status folder.
zoki_start_station_ftp() {
  local data; data=$(zoki_data_dir)
  local dir="$data/ftp"
  local settings; settings=$(zoki_settings_file)
  local logins; logins=$(zoki_logins_file)
  local root; root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  ZOKI_STATION_FTP_PID=""
  mkdir -p "$dir" && chmod 700 "$dir" || return 1
  if [ ! -s "$dir/port" ]; then zoki_free_port >"$dir/port"; fi
  if ! grep -Eiq '^\[Status\]' "$settings" 2>/dev/null; then
    mkdir -p "$(dirname "$settings")" || return 1
    {
      [ -s "$settings" ] && printf '\n'
      printf '[Status]\nFTPHost=127.0.0.1\nFTPPort=%s\nFTPFolder=/public_html/\n' "$(cat "$dir/port")"
    } >>"$settings" || return 1
    echo "run: pointed the status report at the local FTP server in $settings" >&2
  fi
  eval "$(zoki_status_settings)"
  mkdir -p "$STATUS_DIR" || return 1
  case "$STATUS_HOST" in
    127.0.0.1|localhost|::1) ;;
    *) return 0 ;;
  esac
  if ! { [ -f "$logins" ] && grep -Eiq 'FTP[\\/]+UserName' "$logins"; }; then
    local password; password=$(/usr/bin/python3 -c 'import secrets; print(secrets.token_hex(16))')
    {
      printf 'FTP\\UserName=station\n'
      printf 'FTP\\Password=%s\n' "$password"
    } | zoki_add_logins "$logins" || return 1
    echo "run: wrote an FTP login for the local FTP server into $logins" >&2
  fi
  local remote="${STATUS_REMOTE#/}"
  mkdir -p "$dir/root/${remote%/}" || return 1
  if zoki_port_taken "$STATUS_PORT"; then
    echo "run: the status report's FTP server cannot listen on 127.0.0.1:$STATUS_PORT: the port" \
      "is taken by $(zoki_port_holder "$STATUS_PORT"). Stop that program, or set another free" \
      "port as \"FTPPort\" in the group \"Status\" of $settings." >&2
    return 1
  fi
  zoki_start_service "FTP server" /usr/bin/python3 "$root/tools/zoki-ftp-server.py" --host 127.0.0.1 \
    --port "$STATUS_PORT" --dir "$dir/root" --logins "$logins" >"$dir/server.log" 2>&1
  ZOKI_STATION_FTP_PID=$ZOKI_SERVICE_PID
  if ! zoki_wait_for_line "$dir/server.log" 'listening on' "$ZOKI_STATION_FTP_PID"; then
    zoki_service_failed "the status report's FTP server" "$ZOKI_STATION_FTP_PID" "$dir/server.log"
    ZOKI_STATION_FTP_PID=""
    return 1
  fi
}

# zoki_start_analyser_sim BUILD_DIR STATUS_DIR: the spectrum-analyser simulator of the local run,
# on 127.0.0.1:$ZOKI_ANALYSER_PORT when that is set (a port taken there stops the run), otherwise
# on 8099, or on a free port when 8099 is taken (it says so). It may write its snapshot into the
# status folder and keeps the waterfall picture there, as the analyser's waterfall writer does.
# Exports ZOKI_ANALYSER_URL, so the station calls the simulator wherever it listens. Sets
# ZOKI_ANALYSER_SIM_PID; returns non-zero with the reason when the simulator does not come up.
zoki_start_analyser_sim() {
  local build="$1" status="$2"
  local data; data=$(zoki_data_dir)
  local log="$data/analyser-sim.log"
  local port="${ZOKI_ANALYSER_PORT:-8099}" taken=""
  ZOKI_ANALYSER_SIM_PID=""
  mkdir -p "$data" || return 1
  if ! [[ "$port" =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "run: ZOKI_ANALYSER_PORT is '$port', not a port number (1 to 65535)." >&2
    return 1
  fi
  if zoki_port_taken "$port"; then
    taken=$(zoki_port_holder "$port")
    if [ -n "${ZOKI_ANALYSER_PORT:-}" ]; then
      echo "run: the analyser simulator cannot listen on 127.0.0.1:$port (ZOKI_ANALYSER_PORT):" \
        "the port is taken by $taken. Choose a free port with ZOKI_ANALYSER_PORT=N, or run with" \
        "ZOKI_ANALYSER_SIM=0 when a real analyser listens there." >&2
      return 1
    fi
    port=0
  fi
  zoki_start_service "analyser simulator" "$build/tools/zoki-analyser-sim" --port "$port" \
    --snapshot-dir "$status" --waterfall "$status/waterfall.jpg" >"$log" 2>&1
  ZOKI_ANALYSER_SIM_PID=$ZOKI_SERVICE_PID
  if ! zoki_wait_for_line "$log" 'listening on http://' "$ZOKI_ANALYSER_SIM_PID"; then
    zoki_service_failed "the analyser simulator" "$ZOKI_ANALYSER_SIM_PID" "$log"
    ZOKI_ANALYSER_SIM_PID=""
    return 1
  fi
  local url; url=$(grep -Eo 'http://[^;[:space:]]+' "$log" | head -n 1)
  export ZOKI_ANALYSER_URL="$url"
  if [ -n "$taken" ]; then
    echo "run: port 8099 is taken by $taken, so the analyser simulator listens on $url for" \
      "this run and the station calls it there (ZOKI_ANALYSER_PORT=N chooses the port)." >&2
  fi
}

# zoki_start_rotor_sim BUILD_DIR: the rotor network simulator of the local run on a
# pseudo-terminal, reached through the data folder's rotor-line; exports ZOKI_ROTOR_DEVICE, so
# the antenna window opens it. Sets ZOKI_ROTOR_SIM_PID; returns non-zero with the reason when the
# simulator does not come up.
zoki_start_rotor_sim() {
  local build="$1"
  local data; data=$(zoki_data_dir)
  local line="$data/rotor-line" log="$data/rotor-sim.log"
  ZOKI_ROTOR_SIM_PID=""
  mkdir -p "$data" || return 1
  zoki_start_service "rotor simulator" "$build/tools/zoki-rotor-sim" --link "$line" --az-start 40 \
    --el-start 20 >"$log" 2>&1
  ZOKI_ROTOR_SIM_PID=$ZOKI_SERVICE_PID
  if ! zoki_wait_for_line "$log" '^device ' "$ZOKI_ROTOR_SIM_PID"; then
    zoki_service_failed "the rotor simulator" "$ZOKI_ROTOR_SIM_PID" "$log"
    ZOKI_ROTOR_SIM_PID=""
    return 1
  fi
  export ZOKI_ROTOR_DEVICE="$line"
}

# zoki_start_xvfb: a virtual X server for a station started where there is no display, as large as
# the station's windows need, on the first free display from :99, opened only with its own key
# (the data folder's xvfb/auth). Exports DISPLAY and XAUTHORITY; sets ZOKI_XVFB_PID.
zoki_start_xvfb() {
  local dir; dir="$(zoki_data_dir)/xvfb"
  local auth="$dir/auth" log="$dir/xvfb.log" n cookie i
  ZOKI_XVFB_PID=""
  mkdir -p "$dir" && chmod 700 "$dir" || return 1
  cookie=$(/usr/bin/python3 -c 'import secrets; print(secrets.token_hex(16))')
  for n in $(seq 99 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    rm -f "$auth"
    (umask 077 && : >"$auth" && xauth -q -f "$auth" add ":$n" . "$cookie") || return 1
    zoki_start_service "virtual X server" Xvfb ":$n" -screen 0 1680x1050x24 -nolisten tcp -auth "$auth" \
      >"$log" 2>&1
    ZOKI_XVFB_PID=$ZOKI_SERVICE_PID
    for i in $(seq 1 40); do
      [ -S "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$ZOKI_XVFB_PID" 2>/dev/null || break
      sleep 0.25
    done
    if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$ZOKI_XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$n" XAUTHORITY="$auth"
      return 0
    fi
    # Another server took the display in the meantime: the next one.
    zoki_stop_pid "$ZOKI_XVFB_PID"
    ZOKI_XVFB_PID=""
  done
  echo "run: no virtual X server could be started; its log $log ends:" >&2
  tail -n 20 "$log" >&2
  return 1
}
