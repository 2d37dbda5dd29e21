#!/usr/bin/env bash
# Installs what is missing, builds the engine and its kit folder, and plays
# the demo game (until it exists, the kit's sample project) in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMER_TESTS=OFF
cmake --build build -j"$(nproc)"
# The demo game when the kit has one, else the kit's small sample project.
if [ -f build/kit/projects/demo/demo.prj ]; then
  exec build/kit/kit run projects/demo/demo.prj
fi
exec build/kit/kit run projects/sample/sample.prj
