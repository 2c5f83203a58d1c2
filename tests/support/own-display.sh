#!/usr/bin/env bash
# Runs one display test process under an X server of its own, with a home, configuration, data,
# cache, runtime and temporary folder of its own, so that tests running side by side never see
# each other's windows, pointer, clipboard, settings or single-instance lock. CTest starts every
# display test through it; listing the tests needs no display.
set -euo pipefail
for argument in "$@"; do
    if [ "$argument" = --gtest_list_tests ]; then
        exec "$@"
    fi
done

private=$(mktemp -d "${TMPDIR:-/tmp}/spx-display.XXXXXX")
server=
cleanUp()
{
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$private"
}
trap cleanUp EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkdir -m 700 "$private/home" "$private/run" "$private/tmp"
# The server loads every cookie of its authority file whatever display it names; the display
# number is known only once the server has chosen a free one.
cookie=$(mcookie)
touch "$private/authority"
xauth -q -f "$private/authority" add :0 . "$cookie"
mkfifo "$private/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -auth "$private/authority" \
    3>"$private/display" >"$private/xvfb.log" 2>&1 &
server=$!
number=
read -r -t 60 number <"$private/display" || true
if [ -z "$number" ]; then
    echo "own-display.sh: Xvfb did not start:" >&2
    cat "$private/xvfb.log" >&2
    exit 1
fi
xauth -q -f "$private/authority" add ":$number" . "$cookie"

status=0
env DISPLAY=":$number" XAUTHORITY="$private/authority" GDK_BACKEND=x11 \
    HOME="$private/home" XDG_CONFIG_HOME="$private/home/.config" \
    XDG_DATA_HOME="$private/home/.local/share" XDG_CACHE_HOME="$private/home/.cache" \
    XDG_RUNTIME_DIR="$private/run" TMPDIR="$private/tmp" "$@" || status=$?
exit $status
