#!/bin/sh
# Launch time to the window's first paint and to the page's first load, peak
# memory of all processes, and stripped size: the program against a bare
# WebKitGTK window showing the same page, in interleaved pairs of one run.
# Usage: sh bench/shell_launch.sh BUILD_DIR
set -eu
build=${1:-build/bench}
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v xvfb-run >/dev/null || ! command -v dbus-run-session >/dev/null; then
    echo "shell_launch: needs xvfb-run and dbus-run-session" >&2
    exit 1
fi
exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
    node "$here/shell_launch.mjs" "$build" "$here/../web/dist" 2>&1 | grep -v -e '^dbus-daemon' -e 'SpiRegistry'
