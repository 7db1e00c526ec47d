#!/usr/bin/env bash
# Runs a program on a desktop of its own: an X server (Xvfb) on a free display and the openbox
# window manager, both ended when the program ends. Exits 77 (CTest's "skipped") with a message
# when no X server or window manager can start here.
#   tests/wm/on_desktop.sh PROGRAM [ARGUMENTS...]
set -u
skip() {
    echo "Window-manager tests skipped: $*" >&2
    exit 77
}
for tool in Xvfb openbox xdotool xprop; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/deps.sh installs it)"
done
state=$(mktemp -d "${TMPDIR:-/tmp}/qel-wm-XXXXXX")
xvfb_pid=
wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$state"
}
trap cleanup EXIT

# The server picks a free display itself and writes its number once it accepts clients.
exec 3>"$state/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >"$state/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
display=
for _ in $(seq 100); do
    display=$(head -n1 "$state/display" 2>/dev/null)
    [ -n "$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
done
[ -n "$display" ] || skip "the X server did not start ($(tail -n1 "$state/xvfb.log"))"
export DISPLAY=":$display"

# Openbox with its own, empty configuration: nothing of the user's desktop changes the stacking
# or the focus the tests look at.
export XDG_CONFIG_HOME="$state/config" XDG_CACHE_HOME="$state/cache"
openbox --sm-disable >"$state/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is there once it names itself on the root window.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    skip "the window manager did not start ($(tail -n1 "$state/openbox.log"))"

export QT_QPA_PLATFORM=xcb
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY
"$@"
