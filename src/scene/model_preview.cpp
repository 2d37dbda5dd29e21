// The model preview of the file browser and the collision-channel editor: a
// top-view wireframe of a .3ds model or of frame 1 of a visual, fitted into a
// canvas rectangle, or "Rendering skipped" when the preview flag refused it.
// The triangles are read into the picture buffer only: a preview touches
// neither the resource table nor the resource heap.
// Depends on the 2D layer (canvas lines and fills), the fonts and the readers.
#include <algorithm>
#include <cstdint>

#include "core/arena.h"
#include "scene/model_3ds.h"
#include "scene/scene.h"
#include "scene/visual.h"
#include "scene/visual_local.h"
#include "ui/ui.h"

namespace {

struct PreviewBox {
  int64_t min_x = INT64_MAX, max_x = INT64_MIN, min_z = INT64_MAX, max_z = INT64_MIN;
};

// Polygon coordinates: x is the file's x, z the file's y.
bool widen_box(const IntegerTriangle* t, int32_t count, void* context) {
  PreviewBox& box = *static_cast<PreviewBox*>(context);
  for (int32_t i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      const int64_t x = t[i].vertex[k][0], z = t[i].vertex[k][1];
      box.min_x = std::min(box.min_x, x);
      box.max_x = std::max(box.max_x, x);
      box.min_z = std::min(box.min_z, z);
      box.max_z = std::max(box.max_z, z);
    }
  }
  return true;
}

struct PreviewView {
  int64_t origin_x, origin_y, scale;
  int32_t x1, y1, x2, y2;
};

enum : int { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8 };

int outcode(const PreviewView& v, int64_t x, int64_t y) {
  int c = 0;
  if (x < v.x1) c |= kLeft;
  if (x > v.x2) c |= kRight;
  if (y < v.y1) c |= kAbove;
  if (y > v.y2) c |= kBelow;
  return c;
}

// A segment cut to the rectangle (Cohen-Sutherland), then drawn.
void clipped_line(const PreviewView& v, int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  int ca = outcode(v, ax, ay), cb = outcode(v, bx, by);
  for (int step = 0; step < 8; ++step) {
    if (!(ca | cb)) {
      draw_line(int32_t(ax), int32_t(ay), int32_t(bx), int32_t(by), kColourWhite);
      return;
    }
    if (ca & cb) return;
    const int c = ca ? ca : cb;
    int64_t x = 0, y = 0;
    if (c & kAbove) {
      x = ax + (bx - ax) * (v.y1 - ay) / (by - ay);
      y = v.y1;
    } else if (c & kBelow) {
      x = ax + (bx - ax) * (v.y2 - ay) / (by - ay);
      y = v.y2;
    } else if (c & kLeft) {
      y = ay + (by - ay) * (v.x1 - ax) / (bx - ax);
      x = v.x1;
    } else {
      y = ay + (by - ay) * (v.x2 - ax) / (bx - ax);
      x = v.x2;
    }
    if (c == ca) {
      ax = x;
      ay = y;
      ca = outcode(v, ax, ay);
    } else {
      bx = x;
      by = y;
      cb = outcode(v, bx, by);
    }
  }
}

constexpr int64_t kOne = int64_t(1) << 20;

// Points of the fitted model lie in the rectangle; the bound only keeps the
// clipping products inside 64 bits whatever the input.
int64_t clamp_screen(int64_t v) { return std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30); }

bool draw_triangles(const IntegerTriangle* t, int32_t count, void* context) {
  const PreviewView& v = *static_cast<const PreviewView*>(context);
  for (int32_t i = 0; i < count; ++i) {
    int64_t sx[3], sy[3];
    for (int k = 0; k < 3; ++k) {
      sx[k] = clamp_screen(v.origin_x + int64_t(t[i].vertex[k][0]) * v.scale / kOne);
      sy[k] = clamp_screen(v.origin_y - int64_t(t[i].vertex[k][1]) * v.scale / kOne);
    }
    for (int k = 0; k < 3; ++k) clipped_line(v, sx[k], sy[k], sx[(k + 1) % 3], sy[(k + 1) % 3]);
  }
  return true;
}

}  // namespace

int32_t model_preview(const TextValue& file, bool visual, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  scene_load.model_preview_flag = true;
  IntegerTriangle* scratch = reinterpret_cast<IntegerTriangle*>(area_base(Area::picture_buffer));
  TextValue* name = text_take();
  PreviewBox box;
  int32_t count = 0;
  if (visual) {
    visual_or_default(file, *name);
    for_each_part_model(*name, 1, 0, widen_box, &box);
  } else {
    text_copy(*name, file);
    count = model_3ds_read(*name, ModelForm::integers, scratch, kIntegerScratchTriangles);
    widen_box(scratch, count, &box);
  }
  fill_rect(x1, y1, x2, y2, kColourBlack);
  int32_t drawn = 0;
  if (scene_load.model_preview_flag) {
    if (!visual || x2 - x1 > 100) write_text_box(make_text("Rendering skipped"), x1, y1, x2, y2);
  } else if (x2 > x1 && y2 > y1 && box.max_x > box.min_x && box.max_z > box.min_z) {
    const int64_t dx = box.max_x - box.min_x, dz = box.max_z - box.min_z;
    PreviewView v;
    v.scale = std::min(int64_t(x2 - x1) * kOne / dx, int64_t(y2 - y1) * kOne / dz);
    v.origin_x = x1 - int64_t(x2 - x1) * box.min_x / dx;
    v.origin_y = y2 + int64_t(y2 - y1) * box.min_z / dz;
    v.x1 = x1;
    v.y1 = y1;
    v.x2 = x2;
    v.y2 = y2;
    if (visual) {
      for_each_part_model(*name, 1, 0, draw_triangles, &v);
    } else {
      draw_triangles(scratch, count, &v);
    }
    drawn = 1;
  }
  text_release(name);
  scene_load.model_preview_flag = false;
  return drawn;
}
