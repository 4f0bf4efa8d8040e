#!/usr/bin/env bash
# Runs a test on a session bus of its own, with private XDG folders and no
# display: private_session.sh [--keyring] COMMAND...
# The bus activates nothing, so no keyring or prompt starts behind the test's
# back; with --keyring, gnome-keyring owns the Secret Service on it, its login
# collection unlocked. Every process started here is ended by its id, and the
# folder goes with them.
set -euo pipefail

keyring=0
if [ "${1:-}" = --keyring ]; then
  keyring=1
  shift
fi

root="$(mktemp -d "${TMPDIR:-/tmp}/larkspin-keyring-XXXXXX")"
pids=()
finish() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$root"
}
trap finish EXIT

mkdir -p "$root"/{home,config,data,cache,runtime}
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data"
export XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime"
export LARKSPIN_PRIVATE_SESSION="$root"
unset DISPLAY WAYLAND_DISPLAY

cat > "$root/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$root/runtime/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$root/bus.conf" --nofork --print-address=3 3>"$root/address" &
pids+=($!)

wait_until() {
  local what="$1"
  shift
  local tries
  for tries in $(seq 200); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  echo "private_session.sh: no $what" >&2
  exit 1
}
wait_until "session bus" test -s "$root/address"
export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$root/address")"

if [ "$keyring" = 1 ]; then
  printf '%s' "private-session" |
    gnome-keyring-daemon --foreground --unlock --components=secrets >"$root/keyring.log" 2>&1 &
  pids+=($!)
  owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q 'boolean true'
  }
  wait_until "keyring on the bus" owned
fi

status=0
"$@" || status=$?
exit "$status"
