#!/bin/sh
# Runs a test binary against a real Secret Service: a private D-Bus session with an unlocked
# gnome-keyring-daemon whose files, control socket and cache live in a fresh temporary folder.
# Usage: run_in_keyring.sh BINARY [ARGS...]
if [ -z "$QLM_IN_KEYRING_SESSION" ]; then
  export QLM_IN_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run" XDG_CACHE_HOME="$scratch/cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
printf '%s' qlm-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
# Wait until the unlocked daemon owns the Secret Service name, so nothing activates a locked one.
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
  tries=$((tries + 1))
  [ "$tries" -gt 1200 ] && { echo "secret service did not start within 60 s" >&2; exit 1; }
  sleep 0.05
done
"$@"
