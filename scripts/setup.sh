#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need, when missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ g++-12-multilib ccache pkg-config
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    zlib1g-dev libminizip-dev libpng-dev libgd-dev libtiff-dev libgsl-dev libxerces-c-dev
    libwxgtk3.2-dev libcairo2-dev libpango1.0-dev fonts-liberation2
    libgl-dev libglu1-mesa-dev libegl-dev libxlsxwriter-dev libsqlite3-dev libcrypt-dev libxslt1-dev
    libcurl4-openssl-dev  # the update check
    libgl1-mesa-dri  # llvmpipe (swrast_dri.so): GLX under Xvfb and the off-screen EGL surface of the 3D tests
    xvfb xauth x11-utils openbox libxml2-utils libtiff-tools poppler-utils imagemagick file xdotool xclip
    sqlite3 openssl python3 python3-openpyxl python3-scipy xsltproc locales  # scipy: statistics test references
    zip unzip  # Info-ZIP: archives checked both ways by the tests
    clang libclang-rt-14-dev  # the fuzz targets: clang with the libFuzzer and sanitizer runtimes
    adwaita-icon-theme  # the desktop's named icons of the standard commands
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale whose decimal point is a comma: the number readers are tested under it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

# Public mzXML and other MS sample files that the import tests read: unpacked from their Debian
# packages into build/samples, never installed (that would pull in R).
cd "$(dirname "$0")/.."
samples=build/samples
if [ ! -f "$samples/.complete" ]; then
    download=$(mktemp -d)
    chmod 755 "$download" # apt-get fetches as its own user
    fetch() { (cd "$download" && apt-get download -qq r-cran-readmzxmldata r-cran-maldiquantforeign); }
    # A machine whose package lists were never fetched knows no package to download.
    fetch || { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq && fetch; }
    mkdir -p "$samples"
    for deb in "$download"/*.deb; do
        dpkg-deb -x "$deb" "$samples"
    done
    rm -rf "$download"
    touch "$samples/.complete"
fi
