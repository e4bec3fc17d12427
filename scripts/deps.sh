#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Dossaro need.
# The one list of packages; safe to run again (it installs only what is missing).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev
    qt6-qpa-plugins libgl-dev
    libsqlite3-dev sqlite3 libbenchmark-dev
    postgresql postgresql-client libpq-dev
    mdbtools-dev
    libxlsxwriter-dev zlib1g-dev libzip-dev poppler-utils python3-openpyxl
    libreoffice-calc-nogui
    libzint-dev
    zbar-tools
    fonts-dejavu-core
    xvfb xauth imagemagick
    desktop-file-utils
    util-linux
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
