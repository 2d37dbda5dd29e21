#!/usr/bin/env bash
# Installs what is missing, builds the engine and its kit folder, and plays
# the demo game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMER_TESTS=OFF
cmake --build build -j"$(nproc)"
if [ -x build/kit/kit ] && [ -f build/kit/projects/demo/demo.prj ]; then
  exec build/kit/kit run projects/demo/demo.prj
fi
echo "The kit folder is built in build/kit; the engine cannot run a game yet."
