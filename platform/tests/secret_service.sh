#!/bin/sh
# Runs a test program inside a private D-Bus session whose Secret Service is gnome-keyring with
# an unlocked test keyring, in a temporary home: secret_service.sh PROGRAM [ARGS...]
set -eu
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
export KOVALI_SECRET_SERVICE=1
# Not exec'd: the home is removed once the session ends.
status=0
dbus-run-session -- sh -c \
    'printf test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
    secret-service "$@" || status=$?
exit "$status"
