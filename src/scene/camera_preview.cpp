// The camera preview of the editors: a camera file's viewport drawn on a
// small picture of the screen.
// Depends on core files and the canvas primitives of the 2D layer.
#include <algorithm>
#include <cstring>

#include "core/files.h"
#include "scene/scene.h"
#include "ui/ui.h"

namespace {
constexpr uint32_t kCameraBytes = 64 + sizeof(CameraBlock);
}

void camera_preview(const TextValue& file, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x2 < x1 || y2 < y1) return;
  fill_rect(x1, y1, x2, y2, kColourBlack);
  // The screen keeps its 4:3 shape, centred in the rectangle.
  const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
  const int32_t sw = std::min(w, h * kCanvasWidth / kCanvasHeight);
  const int32_t sh = sw * kCanvasHeight / kCanvasWidth;
  const int32_t ox = x1 + (w - sw) / 2, oy = y1 + (h - sh) / 2;
  if (sw < 2 || sh < 2) return;
  frame_rect(ox, oy, ox + sw - 1, oy + sh - 1, kColourGrey);

  uint8_t bytes[kCameraBytes];
  if (file_size(file) < int32_t(kCameraBytes) || read_block(file, 0, kCameraBytes, bytes) != 0) return;
  CameraBlock b;
  std::memcpy(&b, bytes + 64, sizeof b);
  // The viewport, clipped to the screen, in preview pixels.
  const auto sx = [&](int32_t v) { return ox + int32_t(int64_t(std::clamp(v, 0, kCanvasWidth - 1)) * sw / kCanvasWidth); };
  const auto sy = [&](int32_t v) { return oy + int32_t(int64_t(std::clamp(v, 0, kCanvasHeight - 1)) * sh / kCanvasHeight); };
  const int32_t left = std::min(b.left, b.right), right = std::max(b.left, b.right);
  const int32_t top = std::min(b.top, b.bottom), bottom = std::max(b.top, b.bottom);
  const int32_t vx1 = sx(left), vy1 = sy(top), vx2 = sx(right), vy2 = sy(bottom);
  fill_rect(vx1, vy1, vx2, vy2, b.preview_fill & 0xFF);
  const int32_t qw = (vx2 - vx1) / 4, qh = (vy2 - vy1) / 4;
  fill_rect(vx1 + qw, vy1 + qh, vx2 - qw, vy2 - qh, b.preview_inner & 0xFF);
}
