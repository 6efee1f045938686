#!/usr/bin/env bash
# Runs the accessibility-bus test on a private session bus (the AT-SPI bus launcher and
# registry come by D-Bus activation from at-spi2-core) under Xvfb with the xcb platform.
# Without those tools the test is still run, and skips saying what is missing.
set -u
test_binary="$1"
shift

missing=""
for tool in dbus-run-session xvfb-run; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher="$candidate"
done
[ -n "$launcher" ] || missing="$missing at-spi-bus-launcher"

if [ -n "$missing" ]; then
    TSY_A11Y_BUS_MISSING="missing:$missing" exec "$test_binary" "$@"
fi

# The test's own session bus: its activation starts the AT-SPI bus and the registry,
# which go with it.
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
    env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0 \
    "$test_binary" "$@"
