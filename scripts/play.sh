#!/usr/bin/env bash
# Installs what is missing, builds the engine and its kit folder, and plays
# the demo game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMER_TESTS=OFF
cmake --build build -j"$(nproc)"
exec build/kit/kit run projects/demo/demo.prj
