#!/bin/sh
# Compiles as asked (through ccache when given) and fails when the compiler warned: the project's
# warnings are errors. Checking the output rather than adding -Werror leaves the compile command as
# it is, so ccache serves the same objects to builds with and without the check (ccache replays the
# warnings of a cached object too). A failed object is removed so the next build compiles it again.
log=$(mktemp) || exit 1
trap 'rm -f "$log"' EXIT
"$@" 2>"$log"
status=$?
cat "$log" >&2
[ "$status" -eq 0 ] || exit "$status"
if grep -q 'warning:' "$log"; then
  output=
  previous=
  for arg in "$@"; do
    [ "$previous" = "-o" ] && output=$arg
    previous=$arg
  done
  [ -n "$output" ] && rm -f "$output"
  echo "error: the compiler warned (warnings are errors in this build)" >&2
  exit 1
fi
