#!/usr/bin/env bash
# The program on a terminal with no display at all: --version and --help answer and quit, any other
# option is refused with a message and a failing status; none of them opens a window.
# Usage: check-command-line.sh LUMETRA VERSION
set -uo pipefail
program=$1 version=$2
status=0
fail() { echo "FAIL: $*"; status=1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$scratch" timeout 60 "$program" "$@" \
          >"$scratch/out" 2>"$scratch/err"; }

run --version; rc=$?
[ $rc -eq 0 ] || fail "--version exits with $rc: $(cat "$scratch/err")"
[ "$(cat "$scratch/out")" = "Lumetra $version" ] || fail "--version prints \"$(cat "$scratch/out")\""
[ -s "$scratch/err" ] && fail "--version writes an error: $(cat "$scratch/err")"

for help in --help -h; do
  run "$help"; rc=$?
  [ $rc -eq 0 ] || fail "$help exits with $rc: $(cat "$scratch/err")"
  grep -q '^Usage: lumetra ' "$scratch/out" || fail "$help prints no usage: $(cat "$scratch/out")"
  grep -q -- '--version' "$scratch/out" || fail "$help does not list --version"
  [ -s "$scratch/err" ] && fail "$help writes an error: $(cat "$scratch/err")"
done
run --version --help; rc=$?
[ $rc -eq 0 ] && grep -q '^Usage: lumetra ' "$scratch/out" || fail "--version --help does not print the help"

# Unknown options, Qt's own among them, and one after a file: refused before anything starts.
# Each with the option the error must name.
for case in "--bogus|--bogus" "-x|-x" "-|-" "-platform offscreen|-platform" "play.fountain --versio|--versio"; do
  arguments=${case%|*} named=${case#*|}
  # shellcheck disable=SC2086
  run $arguments; rc=$?
  [ $rc -eq 2 ] || fail "$arguments exits with $rc, not 2"
  [ "$(cat "$scratch/err")" = "lumetra: unknown option “$named” (lumetra --help lists the options)" ] \
    || fail "$arguments: the error says \"$(cat "$scratch/err")\""
  [ -s "$scratch/out" ] && fail "$arguments prints: $(cat "$scratch/out")"
done

[ $status -eq 0 ] && echo "lumetra answers --version, --help and unknown options without a display"
exit $status
