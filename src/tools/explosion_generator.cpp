// The explosion generator: the model of a visual's first part split into
// separate double-sided triangles, each launched with a random speed, spin,
// air resistance and gravity drawn from the ranges of an explosion script,
// written as one .3ds file per frame next to the model; the visual is then
// rewritten so that its frames list those files.
// Depends on ui (choosers, text editor, boxes), scene (visual part records),
// core (files, math tables, work areas, text values).
#include <cmath>
#include <cstring>
#include <string>

#include "core/arena.h"
#include "core/files.h"
#include "core/math_tables.h"
#include "project/settings_files.h"
#include "scene/visual.h"
#include "tools/tools.h"
#include "tools/tools_local.h"
#include "ui/file_browser.h"
#include "ui/text_editor.h"
#include "ui/widgets.h"

namespace {

const char* const kParameterNames[kExplosionParameters] = {
    "velocity", "air density", "spin", "dummy", "gravity", "x angle", "z angle", "frames",
};

// The particle record of one triangle, in scene axes (x, up, depth).
struct Particle {
  int32_t velocity[3];
  int32_t spin[3];
  int32_t damping;
  int32_t gravity;
};
static_assert(sizeof(Particle) == 32);

// The output file's header and chunk offsets for n triangles.
constexpr uint32_t kHeaderBytes = 40;
constexpr uint32_t output_size(uint32_t n) { return 56 + 52 * n; }
// Triangles whose vertex and face counts (3n, 2n) fit their 16-bit fields.
constexpr uint32_t kMaxTriangles = 65535 / 3;

uint16_t get_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void put_u16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
float get_f32(const uint8_t* p) {
  const uint32_t bits = get_u32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
void put_f32(uint8_t* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put_u32(p, bits);
}

// (a, b) turned by angle: a' = cos a - sin b, b' = sin a + cos b, with the
// big sine table; an angle below one table step turns nothing.
void turn(int32_t angle, int32_t& a, int32_t& b) {
  if ((angle_normalise(angle) >> 6) == 0) return;
  const SinCos sc = sin_cos_big(angle);
  const int32_t na = mul_big(a, sc.cos) - mul_big(b, sc.sin);
  const int32_t nb = mul_big(a, sc.sin) + mul_big(b, sc.cos);
  a = na;
  b = nb;
}

// One frame's loss of speed: v - v^2 / D toward zero (D the damping divisor;
// a divisor of 0 means no air). The square is taken in 64 bits so that fast
// pieces do not overflow.
int32_t damp(int32_t v, int32_t divisor) {
  if (divisor == 0) return v;
  const int64_t d = v < 0 ? -int64_t(divisor) : int64_t(divisor);
  return int32_t(v - (int64_t(v) * v) / d);
}

// The first line of the file, or an empty text (in line).
void first_line(const TextValue& path, TextValue& line) {
  line.len = 0;
  if (!open_read(1, path)) return;
  select_input(1);
  text_copy(line, line_input());
  deselect_input();
  file_close(1);
}

// Builds the exploded model from the chunks of the model in the file
// buffer (size bytes) into the picture buffer. Returns the triangle count,
// or -1 when the model has no usable face list or too many triangles.
int32_t split_triangles(const uint8_t* in, uint32_t size, uint8_t* out, uint32_t capacity) {
  const uint32_t main_length = std::min(get_u32(in + 2), size);
  std::memset(out, 0, kHeaderBytes);
  put_u16(out + 0, 0x4D4D);
  put_u16(out + 6, 0x0002);
  put_u32(out + 8, 10);
  put_u32(out + 12, 3);
  put_u16(out + 16, 0x3D3D);
  put_u16(out + 22, 0x4000);
  std::memcpy(out + 28, "KELPO", 6);
  put_u16(out + 34, 0x4100);
  // Every face list of the model is taken, each with the vertex list before
  // it; the triangles are collected in a work list behind the output's room.
  const uint8_t* vertices = nullptr;
  uint32_t vertex_count = 0;
  uint32_t n = 0;
  uint32_t pos = 6;
  while (pos + 6 <= main_length && pos <= main_length - 2) {
    const uint16_t id = get_u16(in + pos);
    const uint32_t length = get_u32(in + pos + 2);
    if (id == 0x3D3D || id == 0x4100) {
      pos += 6;
      continue;
    }
    if (id == 0x4000) {
      pos += 6;
      while (pos < main_length && in[pos] != 0) ++pos;
      ++pos;
      continue;
    }
    if (length < 6 || length > main_length - pos) break;
    if (id == 0x4110 && length >= 8) {
      vertex_count = get_u16(in + pos + 6);
      vertices = in + pos + 8;
      if (8 + 12ull * vertex_count > length) vertex_count = uint32_t((length - 8) / 12);
    } else if (id == 0x4120 && length >= 8) {
      uint32_t faces = get_u16(in + pos + 6);
      if (8 + 8ull * faces > length) faces = (length - 8) / 8;
      for (uint32_t f = 0; f < faces; ++f) {
        const uint8_t* face = in + pos + 8 + 8 * f;
        const uint32_t a = get_u16(face), b = get_u16(face + 2), c = get_u16(face + 4);
        // Faces that name vertices outside their list are left out.
        if (!vertices || a >= vertex_count || b >= vertex_count || c >= vertex_count) continue;
        if (n >= kMaxTriangles || output_size(n + 1) > capacity) return -1;
        uint8_t* v = out + 48 + 36 * n;
        std::memcpy(v, vertices + 12 * a, 12);
        std::memcpy(v + 12, vertices + 12 * b, 12);
        std::memcpy(v + 24, vertices + 12 * c, 12);
        ++n;
      }
    }
    pos += length;
  }
  if (n == 0) return -1;
  put_u16(out + 40, 0x4110);
  put_u32(out + 42, 8 + 36 * n);
  put_u16(out + 46, 3 * n);
  uint8_t* faces = out + 48 + 36 * n;
  put_u16(faces, 0x4120);
  put_u32(faces + 2, 8 + 16 * n);
  put_u16(faces + 6, 2 * n);
  for (uint32_t k = 0; k < n; ++k) {
    uint8_t* f = faces + 8 + 16 * k;
    const uint32_t v = 3 * k;
    put_u16(f + 0, v), put_u16(f + 2, v + 1), put_u16(f + 4, v + 2), put_u16(f + 6, 0);
    put_u16(f + 8, v), put_u16(f + 10, v + 2), put_u16(f + 12, v + 1), put_u16(f + 14, 0);
  }
  put_u32(out + 2, output_size(n));
  put_u32(out + 18, output_size(n) - 16);
  put_u32(out + 24, output_size(n) - 22);
  put_u32(out + 36, output_size(n) - 34);
  return int32_t(n);
}

// One frame's move of triangle k of the output: spin about its centre, the
// velocity added, then air resistance and gravity.
void move_triangle(uint8_t* v, Particle& p) {
  int32_t c[9];
  for (int i = 0; i < 9; ++i) c[i] = int32_t(std::lround(double(get_f32(v + 4 * i)) * 1000.0));
  const int32_t cx = (c[0] + c[3] + c[6]) / 3, cy = (c[1] + c[4] + c[7]) / 3, cz = (c[2] + c[5] + c[8]) / 3;
  for (int i = 0; i < 3; ++i) {
    int32_t x = c[3 * i] - cx, y = c[3 * i + 1] - cy, z = c[3 * i + 2] - cz;
    turn(p.spin[1], x, y);
    turn(p.spin[2], x, z);
    turn(p.spin[0], z, y);
    x += cx + p.velocity[0];
    y += cy + p.velocity[2];
    z += cz + p.velocity[1];
    put_f32(v + 12 * i, float(x) / 1000.0f);
    put_f32(v + 12 * i + 4, float(y) / 1000.0f);
    put_f32(v + 12 * i + 8, float(z) / 1000.0f);
  }
  for (int32_t& s : p.velocity) s = damp(s, p.damping);
  p.velocity[1] += p.gravity;
}

TextValue& script_file() {
  TextValue& r = *text_values.result;
  text_copy(r, file_state.data_folder);
  text_append(r, make_text("current.exp"));
  return r;
}

}  // namespace

ExplosionScript read_explosion_script(const TextValue& path) {
  ExplosionScript s;
  TextValue* texts[3];
  text_take_array(texts, 2);
  TextValue& line = *texts[0];
  TextValue& name = *texts[1];
  TextValue& rest = *texts[2];
  std::string low[kExplosionParameters], high[kExplosionParameters];
  const TextValue equals = make_text("="), slash = make_text("/");
  for (int p = 0; p < kExplosionParameters; ++p) {
    if (!open_read(1, path)) continue;
    select_input(1);
    for (int32_t number = 1;; ++number) {
      text_copy(line, line_input());
      if (file_state.end_of_file && line.len == 0) break;
      const int32_t at = text_find(line, equals, 1);
      if (at > 0) {
        text_copy(name, text_lower(text_left(line, at - 1)));
        if (text_view(name) == kParameterNames[p]) {
          text_copy(rest, text_drop_left(line, at));
          const int32_t cut = text_find(rest, slash, 1);
          if (cut > 0) {
            low[p] = std::string(text_view(text_left(rest, cut - 1)));
            high[p] = std::string(text_view(text_drop_left(rest, cut)));
          } else {
            low[p] = std::string(text_view(rest));
            high[p].clear();
          }
          s.line[p] = number;
        }
      }
      if (file_state.end_of_file) break;
    }
    deselect_input();
    file_close(1);
  }
  for (int p = 0; p < kExplosionParameters; ++p) {
    s.min[p] = text_to_int(make_text(low[p]));
    s.max[p] = text_to_int(make_text(high[p]));
  }
  s.min[kExplodeAirDensity] = 50000 - s.min[kExplodeAirDensity];
  s.max[kExplodeAirDensity] = 50000 - s.max[kExplodeAirDensity];
  for (int i = 2; i >= 0; --i) text_release(texts[i]);
  return s;
}

std::string explosion_script_error(const ExplosionScript& s) {
  struct Limit {
    int parameter;
    int64_t lo, hi;
    const char* what;
  } const limits[] = {
      {kExplodeVelocity, -46340, 46340, "a speed from -46340 to 46340"},
      {kExplodeGravity, -46340, 46340, "a gravity from -46340 to 46340"},
      {kExplodeXAngle, -3600, 3600, "an angle from -3600 to 3600 degrees"},
      {kExplodeZAngle, -3600, 3600, "an angle from -3600 to 3600 degrees"},
      {kExplodeSpin, -1000000, 1000000, "a spin from -1000000 to 1000000"},
      {kExplodeFrames, 1, 999, "frames from 1 to 999"},
  };
  auto where = [&](int p) { return "Line " + std::to_string(s.line[p]) + " of the explosion script (" + kParameterNames[p] + "): "; };
  for (const Limit& l : limits) {
    if (s.line[l.parameter] == 0) continue;
    if (s.min[l.parameter] < l.lo || s.min[l.parameter] > l.hi || s.max[l.parameter] < l.lo || s.max[l.parameter] > l.hi)
      return where(l.parameter) + "out of range, expected " + l.what;
  }
  // Stored as 50000 - value: a divisor of 0 or below would stop or reverse
  // every piece.
  if (s.line[kExplodeAirDensity] != 0 && (s.min[kExplodeAirDensity] <= 0 || s.max[kExplodeAirDensity] <= 0))
    return where(kExplodeAirDensity) + "out of range, expected an air density below 50000";
  if (s.min[kExplodeFrames] > s.max[kExplodeFrames] || s.min[kExplodeFrames] < 1)
    return (s.line[kExplodeFrames] ? where(kExplodeFrames) : std::string("The explosion script: ")) +
           "out of range, expected a first frame from 1 up to the last frame";
  return "";
}

int32_t explode_model(const TextValue& model, const ExplosionScript& s) {
  uint8_t signature[2] = {0, 0};
  read_block(model, 0, 2, signature);
  if (get_u16(signature) != 0x4D4D) return -1;
  uint8_t* in = area_base(Area::file_buffer);
  uint8_t* out = area_base(Area::picture_buffer);
  const int32_t size = file_size(model);
  if (size < 6 || uint32_t(size) > area_size(Area::file_buffer)) return -1;
  if (read_block(model, 0, uint32_t(size), in) != 0) return -1;
  const int32_t n = split_triangles(in, uint32_t(size), out, area_size(Area::picture_buffer));
  if (n < 0) return -1;
  // The particle records take the start of the file buffer, whose model
  // bytes are no longer needed.
  Particle* particles = reinterpret_cast<Particle*>(in);
  for (int32_t k = 0; k < n; ++k) {
    Particle& p = particles[k];
    const int32_t speed = random(s.min[kExplodeVelocity], s.max[kExplodeVelocity]);
    const int32_t a = angle_normalise(random(s.min[kExplodeXAngle], s.max[kExplodeXAngle]) * 512);
    const int32_t b = angle_normalise(random(s.min[kExplodeZAngle], s.max[kExplodeZAngle]) * 512);
    int32_t x = 0, up = speed, depth = 0;
    turn(b, x, up);
    turn(a, up, depth);
    p.velocity[0] = x, p.velocity[1] = up, p.velocity[2] = depth;
    for (int32_t& spin : p.spin) spin = angle_normalise(random(s.min[kExplodeSpin], s.max[kExplodeSpin]));
    p.damping = random(s.min[kExplodeAirDensity], s.max[kExplodeAirDensity]);
    p.gravity = random(s.min[kExplodeGravity], s.max[kExplodeGravity]);
  }
  TextValue* texts[2];
  text_take_array(texts, 1);
  TextValue& stem = *texts[0];
  TextValue& frame_file = *texts[1];
  text_copy(stem, text_drop_right(model, 4));
  bool written = true;
  for (int32_t f = s.min[kExplodeFrames]; f <= s.max[kExplodeFrames] && written; ++f) {
    text_copy(frame_file, stem);
    text_append(frame_file, tools_detail::three_digits(f));
    text_append(frame_file, make_text(".3ds"));
    written = open_write_safe(2, frame_file) == 1;
    if (written) {
      select_output(2);
      write_bytes(out, output_size(uint32_t(n)));
      deselect_output();
      written = file_close(2) == 1;
    }
    for (int32_t k = 0; k < n; ++k) move_triangle(out + 48 + 36 * k, particles[k]);
  }
  for (int i = 1; i >= 0; --i) text_release(texts[i]);
  return written ? n : -2;
}

void explosion_generator() {
  TextValue* texts[6];
  text_take_array(texts, 5);
  TextValue& chosen = *texts[0];
  TextValue& line = *texts[1];
  TextValue& save_name = *texts[2];
  TextValue& target = *texts[3];
  TextValue& script = *texts[4];
  TextValue& work = *texts[5];
  TextValue& visual = curpaths_line(kCurpathsVisual);

  text_copy(script, script_file());
  text_copy(chosen, picture_browser(visual, 11, make_text("Select a visual to explode")));
  bool go = chosen.len > 0;
  if (go) {
    // The visual is written under a plain name in the chosen folder; the
    // chosen file keeps its contents when its name was not plain.
    text_copy(work, chosen);
    text_copy(visual, path_folder(chosen));
    text_copy(line, path_name(chosen));
    const int32_t dot = text_find(line, make_text("."), 1);
    if (dot > 0) text_copy(line, text_left(line, dot - 1));
    text_append(visual, name_to_id(line));
    text_append(visual, text_right(chosen, 4));
    first_line(chosen, line);
    if (line.len == 0) {
      message_box("The visual has no part to explode:|" + text_string(chosen), " OK ", " OK ");
      go = false;
    }
  }
  text_assign(save_name, "myexp");
  while (go) {
    const int32_t result = text_editor(script, 0);
    if (result == 1) {
      text_copy(save_name, name_to_id(input_box(500, save_name, make_text("Save current script as..."))));
      if (save_name.len > 0) {
        text_copy(target, file_state.base_folder);
        text_append(target, make_text("brains/"));
        text_append(target, save_name);
        text_append(target, make_text(".exp"));
        bool save = true;
        if (file_exists(target))
          save = message_box("Using the name '" + text_string(save_name) + "' you will overwrite an existing script",
                             " CONTINUE ", " ABORT ") == 1;
        if (save && !tools_detail::copy_file_safe(script, target))
          message_box("The script could not be saved as|" + text_string(target) + "|The file on disk was left as it was.",
                      " OK ", " OK ");
      }
    } else if (result == 2) {
      if (message_box("Load script. Current script modifications will be lost!", " CONTINUE ", " ABORT ") == 1) {
        text_copy(target, file_state.base_folder);
        text_append(target, make_text("brains/"));
        text_copy(target, list_browser(target, make_text("*.exp")));
        if (target.len > 0 && !tools_detail::copy_file_safe(target, script))
          message_box("The script could not be loaded from|" + text_string(target), " OK ", " OK ");
      }
    } else {
      break;
    }
  }
  ExplosionScript s;
  if (go) {
    s = read_explosion_script(script);
    const std::string error = explosion_script_error(s);
    if (!error.empty()) {
      message_box(error + "|Nothing was generated.", " OK ", " OK ");
      go = false;
    }
  }
  if (go)
    go = message_box("WARNING!|Selected visual (" + text_string(path_name(visual)) + ") will be overwritten!",
                     " ABORT ", " CONTINUE ") == 2;
  if (go) {
    TextValue& stored = save_name;  // field 3 as stored
    text_copy(stored, field_get(line, kVisualSource, '|'));
    text_copy(target, text_replace(stored, make_text("\\"), make_text("/")));
    text_copy(target, text_replace(target, make_text("./"), file_state.base_folder));
    if (explode_model(target, s) == -2) {
      message_box("The frame files of|" + text_string(target) + "|could not be saved. The visual was left as it was.",
                  " OK ", " OK ");
      go = false;
    }
  }
  if (go) {
    const TextValue& stored = save_name;
    const int32_t morph = text_to_int(field_get(line, kVisualMorphing, '|'));
    bool written = open_write_safe(3, visual) == 1;
    if (written) {
      select_output(3);
      print_line(line);
      const int32_t frames = s.max[kExplodeFrames] - s.min[kExplodeFrames] + 1;
      for (int32_t j = 2; j <= frames; ++j) {
        // Frame j shows the frame file written j - 1 moves after the first.
        text_copy(work, text_drop_right(stored, 4));
        text_append(work, tools_detail::three_digits(s.min[kExplodeFrames] + j - 1));
        text_append(work, make_text(".3ds"));
        text_copy(target, line);
        if (morph == 0) {
          field_put(target, kVisualSource, work, '|');
        } else {
          field_put(target, kVisualTarget, work, '|');
          text_copy(work, text_drop_right(stored, 4));
          text_append(work, tools_detail::three_digits(s.min[kExplodeFrames]));
          text_append(work, make_text(".3ds"));
          field_put(target, kVisualSource, work, '|');
        }
        text_copy(work, int_to_text(j));
        field_put(target, kVisualFrame, work, '|');
        print_line(target);
      }
      deselect_output();
      written = file_close(3) == 1;
    }
    if (written)
      message_box("Exploding visual successfully generated!", " OK ", " OK ");
    else
      message_box("The visual could not be saved:|" + text_string(visual) + "|The file on disk was left as it was.",
                  " OK ", " OK ");
  }
  for (int i = 5; i >= 0; --i) text_release(texts[i]);
}
