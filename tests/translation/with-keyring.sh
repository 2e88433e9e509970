#!/bin/sh
# Runs a command against a fresh, unlocked GNOME Keyring on a private session bus, in a private
# home, so the tests reach a real Secret Service without touching the user's.
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export HOME="$dir" XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- sh -c 'printf x | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
