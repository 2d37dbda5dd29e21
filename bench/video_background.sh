#!/usr/bin/env bash
# A 640 x 480 H.264 video played with play_task over the demo race: the same
# run with and without the video, side by side, from one build.
# Usage: bench/video_background.sh [BUILD_DIR] [STEPS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
steps=${2:-300}
video=$(mktemp --suffix=.mp4)
trap 'rm -f "$video"' EXIT
ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc=size=640x480:rate=30:duration=$((steps / 30 + 2))" \
  -c:v libx264 -pix_fmt yuv420p -preset medium "$video"
"$build/bench/bench_video_background" - "$steps"
"$build/bench/bench_video_background" "$video" "$steps"
