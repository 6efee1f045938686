#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# apt-get runs only when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config lld
    qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-svg-dev qt6-httpserver-dev
    libqt6svg6 qt6-qpa-plugins libgl-dev
    qcoro-qt6-dev libboost-json1.81-dev libbenchmark-dev qt6-translations-l10n
    libzip-dev libical-dev libpoppler-cpp-dev
    fonts-inter fonts-material-design-icons-iconfont librsvg2-bin
    xvfb xauth dbus dbus-x11 x11-utils imagemagick at-spi2-core
    openbox dunst xdotool x11-apps python3-pyatspi python3-icalendar python3-docx poppler-utils unzip
    desktop-file-utils
)
# Given packages instead (scripts/install-cross.sh): the same check and install for those.
if [ $# -gt 0 ]; then packages=("$@"); fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
