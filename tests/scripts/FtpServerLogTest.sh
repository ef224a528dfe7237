#!/usr/bin/env bash
# The local FTP server (tools/zoki-ftp-server.py) started as the local run starts it, its output
# into server.log: the log says where it listens, then one line for every file stored (its path
# in the served folder and its size) and for every upload that was cut off, and never the login.
#   FtpServerLogTest.sh SOURCE_DIR
set -uo pipefail
SRC=$(cd "$1" && pwd)
. "$SRC/scripts/services.sh"
WORK=$(mktemp -d /tmp/zoki-ftp-log-test.XXXXXX)
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && zoki_stop_pid "$SERVER_PID"
  rm -rf "$WORK"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

USER_NAME=station
PASSWORD=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
mkdir -p "$WORK/root/public_html"
printf '[Passwords]\nFTP\\UserName=%s\nFTP\\Password=%s\n' "$USER_NAME" "$PASSWORD" > "$WORK/logins.ini"
chmod 600 "$WORK/logins.ini"
LOG="$WORK/server.log"
/usr/bin/python3 "$SRC/tools/zoki-ftp-server.py" --host 127.0.0.1 --port 0 --dir "$WORK/root" \
  --logins "$WORK/logins.ini" --login-delay 0.1 >"$LOG" 2>&1 &
SERVER_PID=$!
if ! zoki_wait_for_line "$LOG" 'listening on' "$SERVER_PID"; then
  echo "FAIL: the server did not come up:"; cat "$LOG"
  exit 1
fi
PORT=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$LOG" | head -1)

# upload NAME BYTES [abort]: stores BYTES bytes as NAME in public_html, over one login; with
# "abort" the upload is cut off (ABOR) while its data connection is still open.
upload() {
  /usr/bin/python3 - "$PORT" "$USER_NAME" "$PASSWORD" "$@" <<'EOF'
import ftplib, sys
port, user, password, name, size = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
abort = len(sys.argv) > 6
ftp = ftplib.FTP()
ftp.connect("127.0.0.1", port, timeout=10)
ftp.login(user, password)
ftp.cwd("/public_html")
ftp.voidcmd("TYPE I")
data = ftp.transfercmd("STOR " + name)
data.sendall(b"z" * size)
if abort:
    ftp.putcmd("ABOR")
    ftp.getmultiline()
    ftp.getmultiline()
    data.close()
else:
    data.close()
    ftp.voidresp()
ftp.quit()
EOF
}

# case: file name | bytes | abort? | line the log must hold (a regular expression)
while IFS='|' read -r name bytes abort line; do
  [ -n "$name" ] || continue
  if ! upload "$name" "$bytes" $abort; then
    fail "[$name] the upload itself failed"
    continue
  fi
  grep -qE -- "$line" "$LOG" || fail "[$name] no line matching '$line' in:"$'\n'"$(cat "$LOG")"
done <<'CASES'
status.jpg|12345||^zoki-ftp-server: stored public_html/status\.jpg \(12345 bytes\)$
specana.jpg|1||^zoki-ftp-server: stored public_html/specana\.jpg \(1 bytes\)$
waterfall.jpg|0||^zoki-ftp-server: stored public_html/waterfall\.jpg \(0 bytes\)$
sky map.jpg|2048||^zoki-ftp-server: stored public_html/sky map\.jpg \(2048 bytes\)$
status.jpg|777||^zoki-ftp-server: stored public_html/status\.jpg \(777 bytes\)$
cut.jpg|4096|abort|^zoki-ftp-server: incomplete public_html/cut\.jpg \([0-9]+ bytes\)$
CASES

# A name with a character no line can show: written as its escape, on the one line.
upload $'tab\there.jpg' 3 || fail "[tab] the upload itself failed"
grep -qxF -- 'zoki-ftp-server: stored public_html/tab\there.jpg (3 bytes)' "$LOG" ||
  fail "[tab] no escaped name in:"$'\n'"$(cat "$LOG")"

# One line a file, in the order the files came, after the one that says where it listens.
want=$'listening\nstatus.jpg\nspecana.jpg\nwaterfall.jpg\nsky map.jpg\nstatus.jpg\ncut.jpg\ntab\\there.jpg'
got=$(sed -n -e 's/^zoki-ftp-server: listening on .*/listening/p' \
  -e 's/^zoki-ftp-server: [a-z]* public_html\/\(.*\) ([0-9]* bytes)$/\1/p' "$LOG")
[ "$got" = "$want" ] || fail "the log's lines, in order:"$'\n'"$got"$'\n'"expected:"$'\n'"$want"
grep -qF -- "$PASSWORD" "$LOG" && fail "the log holds the password"

[ "$failures" -eq 0 ] && echo "ok - every stored file logged" || exit 1
