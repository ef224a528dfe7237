#!/usr/bin/env bash
# scripts/setup against a package database of the test's own (stand-ins for dpkg-query, apt-get
# and sudo on the PATH): it asks dpkg about all its packages in one call, installs nothing when
# every one is installed, and installs exactly those that are not: removed ones, and ones dpkg
# does not know at all (dpkg-query leaves them out of its answer and fails).
#   SetupTest.sh SOURCE_DIR
set -uo pipefail
SRC=$(cd "$1" && pwd)
WORK=$(mktemp -d /tmp/zoki-setup-test.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin"

# dpkg-query -W -f FORMAT NAME...: every name is installed, except those in STUB_REMOVED (their
# configuration files are left) and those in STUB_UNKNOWN (never installed: no answer, an error,
# exit 1). Each call is logged.
cat >"$WORK/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
echo "$*" >>"$STUB_LOG.dpkg"
format='${binary:Package}\t${Status}\n'
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    -W|--show) ;;
    -f|--showformat) format="$2"; shift ;;
    -f=*|--showformat=*) format="${1#*=}" ;;
    -f*) format="${1#-f}" ;;
    -*) ;;
    *) names+=("$1") ;;
  esac
  shift
done
rc=0
for n in "${names[@]}"; do
  if [[ " $STUB_UNKNOWN " == *" $n "* ]]; then
    echo "dpkg-query: no packages found matching $n" >&2
    rc=1
    continue
  fi
  status="install ok installed"
  [[ " $STUB_REMOVED " == *" $n "* ]] && status="deinstall ok config-files"
  line=${format//'${Package}'/$n}
  line=${line//'${binary:Package}'/$n:amd64}
  line=${line//'${Status}'/$status}
  line=${line//'${db:Status-Status}'/${status##* }}
  printf '%b' "$line"
done
exit $rc
EOF
cat >"$WORK/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "$*" >>"$STUB_LOG.apt"
EOF
cat >"$WORK/bin/sudo" <<'EOF'
#!/usr/bin/env bash
exec "$@"
EOF
chmod +x "$WORK/bin/"*
export PATH="$WORK/bin:$PATH" STUB_LOG="$WORK/log"

failures=0
# setup_case NAME REMOVED UNKNOWN EXPECTED: runs setup with those packages missing; EXPECTED is
# what it must install ("" for nothing).
setup_case() {
  local name="$1" expected="$4" installed calls
  rm -f "$STUB_LOG".*
  STUB_REMOVED="$2" STUB_UNKNOWN="$3" bash "$SRC/scripts/setup" >"$WORK/out" 2>&1 </dev/null
  local rc=$?
  calls=$(wc -l <"$STUB_LOG.dpkg" 2>/dev/null || echo 0)
  installed=$(sed -n 's/^install -y -q --no-install-recommends //p' "$STUB_LOG.apt" 2>/dev/null)
  local why=""
  [ "$rc" -eq 0 ] || why="$why; setup ended with $rc"
  [ "$calls" -eq 1 ] || why="$why; it asked dpkg $calls times"
  [ "$installed" = "$expected" ] || why="$why; it installed '$installed', not '$expected'"
  if [ -z "$expected" ] && [ -e "$STUB_LOG.apt" ]; then
    why="$why; it called apt-get: $(tr '\n' ' ' <"$STUB_LOG.apt")"
  fi
  if [ -n "$why" ]; then
    echo "not ok - $name${why}"
    sed 's/^/# /' "$WORK/out"
    failures=$((failures + 1))
  else
    echo "ok - $name"
  fi
}

setup_case "everything installed: one question to dpkg, nothing installed" "" "" ""
setup_case "a removed package and one dpkg never knew are installed, and only they" \
  "sox" "xplanet" "sox xplanet"
setup_case "only packages dpkg never knew" "" "cmake xvfb" "cmake xvfb"

echo "$failures failed"
[ "$failures" -eq 0 ]
