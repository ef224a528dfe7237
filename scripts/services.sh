# Sourced by scripts/test and scripts/run: starts and stops the private services ZOKI's tests and
# local run use. Every service gets its own folder, binds to 127.0.0.1 on a free port and is
# stopped by its pid.

zoki_free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# zoki_start_mariadb DIR: a throwaway MariaDB with its data and socket under DIR. Exports
# ZOKI_TEST_MYSQL_HOST/PORT/USER/PASSWORD/SOCKET for the tests.
zoki_start_mariadb() {
  local dir="$1"
  local user_opt=()
  if [ "$(id -u)" -eq 0 ]; then user_opt=(--user=root); fi
  mkdir -p "$dir/data"
  if [ ! -d "$dir/data/mysql" ]; then
    mariadb-install-db --no-defaults "${user_opt[@]}" --datadir="$dir/data" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 || {
        cat "$dir/install.log" >&2; return 1; }
  fi
  local port; port=$(zoki_free_port)
  mariadbd --no-defaults "${user_opt[@]}" --datadir="$dir/data" --socket="$dir/mysql.sock" \
    --port="$port" --bind-address=127.0.0.1 --skip-log-bin --pid-file="$dir/mariadbd.pid" \
    >"$dir/mariadbd.log" 2>&1 &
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
