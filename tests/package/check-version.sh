#!/usr/bin/env bash
# The version a build takes from git (cmake/LumetraVersion.cmake), over a scratch repository: the
# project's version, "+git", the count of commits and the commit; each commit's after the one
# before as dpkg orders them, all between the release and the next; outside git the release alone.
# Usage: check-version.sh LumetraVersion.cmake
set -uo pipefail
script=$1
status=0
fail() { echo "FAIL: $*"; status=1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version() { cmake -DSOURCE_DIR="$1" -DBASE_VERSION=0.1.0 -P "$script"; }
git() { command git -C "$scratch/repo" -c user.name=Test -c user.email=test@example.org -c commit.gpgsign=false "$@" >/dev/null; }

mkdir -p "$scratch/plain" "$scratch/repo"
[ "$(version "$scratch/plain")" = 0.1.0 ] || fail "outside git: $(version "$scratch/plain")"

git init -q
echo one >"$scratch/repo/file"
git add file
git commit -q -m one
first=$(version "$scratch/repo")
[ "$first" = "0.1.0+git1.$(command git -C "$scratch/repo" rev-parse --short=7 HEAD)" ] || fail "first commit: $first"
previous=$first
for n in $(seq 2 10); do
  echo "$n" >"$scratch/repo/file"
  git commit -q -a -m "$n"
  next=$(version "$scratch/repo")
  dpkg --compare-versions "$next-1" gt "$previous-1" || fail "$next is not after $previous"
  previous=$next
done
[[ $previous == 0.1.0+git10.* ]] || fail "tenth commit: $previous"
dpkg --compare-versions "$first-1" gt 0.1.0-1 || fail "$first is not after 0.1.0"
dpkg --compare-versions "$previous-1" lt 0.1.1-1 || fail "$previous is not before 0.1.1"

[ $status -eq 0 ] && echo "build versions: $first ... $previous, in order"
exit $status
