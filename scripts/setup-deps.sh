#!/usr/bin/env bash
# Installs everything ZEVRA needs to build and test on Debian 12: the JUCE
# package with its build dependencies, the test and benchmark libraries, the
# virtual display for GUI tests, and the fonts from npm (pinned in package.json).
# Packages named as arguments are installed too (a test stage's own tools).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libgl-dev libcurl4-openssl-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev liblilv-dev
    clang-14 libclang-rt-14-dev
    xvfb xauth openbox x11-utils
    fonts-dejavu-core fonts-droid-fallback   # Greek and CJK for preset names the embedded font lacks
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Node.js may come from elsewhere (e.g. a NodeSource build that bundles npm and
# conflicts with Debian's npm package): only the commands matter.
command -v node > /dev/null || missing+=(nodejs)
command -v npm > /dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f node_modules/@expo-google-fonts/montserrat/500Medium/Montserrat_500Medium.ttf ] \
   || [ ! -f node_modules/@expo-google-fonts/jost/900Black/Jost_900Black.ttf ]; then
    npm ci --no-audit --no-fund --loglevel=error
fi
