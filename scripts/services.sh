# Sourced by scripts/test and scripts/run: starts and stops the private services ZOKI's tests and
# local run use. Every service gets its own folder, binds to 127.0.0.1 on a free port and is
# stopped by its pid.

zoki_free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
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
    kill -0 "$pid" 2>/dev/null || return 0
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

# The station's data folder, as the program finds it.
zoki_data_dir() {
  printf '%s\n' "${ZOKI_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/ZOKI}"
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
    # The administrator is the operating-system user, over the socket only (no password exists).
    mariadb-install-db --no-defaults "${user_opt[@]}" --datadir="$dir/data" --skip-test-db \
      >"$dir/install.log" 2>&1 || { cat "$dir/install.log" >&2; return 1; }
  fi
  # The port is chosen once: the login written for it names it.
  if [ ! -s "$dir/port" ]; then zoki_free_port >"$dir/port"; fi
  local port; port=$(cat "$dir/port")
  if ! mariadb-admin --no-defaults --socket="$sock" -u"$admin" ping >/dev/null 2>&1; then
    mariadbd --no-defaults "${user_opt[@]}" --datadir="$dir/data" --socket="$sock" \
      --port="$port" --bind-address=127.0.0.1 --skip-log-bin --pid-file="$dir/mariadbd.pid" \
      >>"$dir/mariadbd.log" 2>&1 &
    ZOKI_STATION_MARIADB_PID=$!
    local i
    for i in $(seq 1 120); do
      mariadb-admin --no-defaults --socket="$sock" -u"$admin" ping >/dev/null 2>&1 && break
      if ! kill -0 "$ZOKI_STATION_MARIADB_PID" 2>/dev/null; then
        echo "The station's database server did not start; see $dir/mariadbd.log" >&2
        tail -n 20 "$dir/mariadbd.log" >&2
        ZOKI_STATION_MARIADB_PID=""
        return 1
      fi
      sleep 0.25
    done
    mariadb-admin --no-defaults --socket="$sock" -u"$admin" ping >/dev/null 2>&1 || {
      echo "The station's database server does not answer; see $dir/mariadbd.log" >&2; return 1; }
  fi
  if [ ! -f "$dir/loaded" ]; then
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
  mkdir -p "$(dirname "$file")" || return 1
  (
    umask 077
    {
      [ -s "$file" ] && printf '\n'
      printf '[Passwords]\n'
      printf 'Database\\LocalHost\\UserID=zoki\n'
      printf 'Database\\LocalHost\\Database=zokiac7_zoki\n'
      printf 'Database\\LocalHost\\Host=127.0.0.1\n'
      printf 'Database\\LocalHost\\Port=%s\n' "$port"
      printf 'Database\\LocalHost\\Password=%s\n' "$password"
    } >>"$file"
  ) || return 1
  chmod 600 "$file"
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
    mkdir -p "$(dirname "$logins")" || return 1
    (
      umask 077
      {
        [ -s "$logins" ] && printf '\n'
        printf '[Passwords]\n'
        printf 'FTP\\UserName=station\n'
        printf 'FTP\\Password=%s\n' "$password"
      } >>"$logins"
    ) || return 1
    chmod 600 "$logins"
    echo "run: wrote an FTP login for the local FTP server into $logins" >&2
  fi
  local remote="${STATUS_REMOTE#/}"
  mkdir -p "$dir/root/${remote%/}" || return 1
  /usr/bin/python3 "$root/tools/zoki-ftp-server.py" --host 127.0.0.1 --port "$STATUS_PORT" \
    --dir "$dir/root" --logins "$logins" >"$dir/server.log" 2>&1 &
  ZOKI_STATION_FTP_PID=$!
  local i
  for i in $(seq 1 40); do
    grep -q 'listening on' "$dir/server.log" 2>/dev/null && return 0
    kill -0 "$ZOKI_STATION_FTP_PID" 2>/dev/null || break
    sleep 0.25
  done
  echo "The local FTP server did not start; see $dir/server.log" >&2
  cat "$dir/server.log" >&2
  ZOKI_STATION_FTP_PID=""
  return 1
}
