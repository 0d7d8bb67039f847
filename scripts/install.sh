#!/usr/bin/env bash
# Builds ZEVRA, installs the VST3 and LV2 plug-ins for this user (~/.vst3, ~/.lv2)
# and starts the Standalone when a display is available.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh

export CCACHE_DIR="${CCACHE_DIR:-$(pwd)/.cache/ccache}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DZEVRA_BUILD_TESTS=OFF -DZEVRA_BUILD_BENCHMARKS=OFF -DZEVRA_BUILD_TOOLS=OFF
# Building ZEVRA_LV2 also corrects the bundle's label values (a step after linking), so
# the bundle copied below is the corrected one.
cmake --build build/release -j "$(nproc)" --target ZEVRA_VST3 ZEVRA_LV2 ZEVRA_Standalone

artefacts=build/release/ZEVRA_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/ZEVRA.vst3" "$HOME/.lv2/ZEVRA.lv2"
cp -R "$artefacts/VST3/ZEVRA.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/ZEVRA.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/ZEVRA.vst3 and $HOME/.lv2/ZEVRA.lv2"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "Starting the Standalone..."
    exec "$artefacts/Standalone/ZEVRA"
else
    echo "No display: the Standalone is at $artefacts/Standalone/ZEVRA"
fi
