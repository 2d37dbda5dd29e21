// Fuzzes the .v3d reader on arbitrary visual files (and an arbitrary model
// they may name as "./m.3ds"): counts in range, every "d3v." entry's polygons
// and vertices inside the resource heap with every shared-vertex address in
// its second array, parts read for meshing with their views in 1..6, and the
// editing operations leaving a file of at most 512 lines.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/arena.h"
#include "core/files.h"
#include "core/resource_table.h"
#include "core/text_value.h"
#include "fuzz_support.h"
#include "scene/scene.h"

namespace {

// Also marks set_up as done: once it is non-empty, later runs return early and the kit files stay
// as first written. File names are appended to it directly.
std::string g_base;
// Global because write_order, a plain function given only the list's name, has no other way to get
// these bytes.
std::string g_order;

void check(bool ok) {
  if (!ok) std::abort();
}

void write(const std::string& relative, const std::string& bytes) {
  if (!fuzz_write_file(g_base + relative, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
    std::abort();
}

// Low byte first. The value must fit 16 bits, as anything higher is cut off by the cast; put32
// masks its low half for this.
void put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
// The stored length counts the chunk's own header, 2 bytes of id and 4 of length. The face body
// below has 10 bytes, so its chunk says 16. Nested chunks are built inside out, since a parent
// needs its finished body.
std::string chunk(uint16_t id, const std::string& body) {
  std::string s;
  put16(s, id);
  put32(s, uint32_t(body.size() + 6));
  return s + body;
}

// The kit's default model stand-in: one triangle in five counted chunks.
std::string default_model() {
  std::string v, f;
  put16(v, 3);
  const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (float c : p) {
    uint32_t u;
    std::memcpy(&u, &c, 4);
    put32(v, u);
  }
  put16(f, 1);
  // Three vertex indexes, then the face's flags word.
  for (uint32_t i : {0u, 1u, 2u, 0u}) put16(f, i);
  const std::string mesh = chunk(0x4110, v) + chunk(0x4120, f);
  // The explicit length 2 keeps the name's terminating zero, which a plain literal would lose.
  return chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, std::string("d\0", 2) + chunk(0x4100, mesh))));
}

void set_up() {
  fuzz_init_once();
  if (!g_base.empty()) return;
  g_base = fuzz_scratch_folder();
  if (g_base.empty()) std::abort();
  // The result is not looked at, so folders left by an earlier run do no harm.
  for (const char* f : {"3dsfiles", "visuals", "data"}) mkdir((g_base + f).c_str(), 0755);
  write("3dsfiles/default_.3ds", default_model());
  write("visuals/default_.3ds", default_model());
  write("visuals/default_.v3d", "1||./visuals/default_.3ds\r\n");
  text_assign(file_state.base_folder, g_base);
  text_assign(file_state.data_folder, g_base + "data/");
}

// Takes the place of a user's editor: it overwrites the frame list with fuzz bytes, or leaves it
// as it was if it cannot be opened.
void write_order(const TextValue& list) {
  FILE* f = std::fopen(text_string(list).c_str(), "wb");
  if (!f) return;
  std::fwrite(g_order.data(), 1, g_order.size(), f);
  std::fclose(f);
}

void check_entry(int slot) {
  const VisualFrameEntry* e = visual_frame_entry(slot);
  if (!e) return;
  check(e->value256 == 256 && e->polygon_count >= 0 && e->vertex_count >= 0);
  const PolygonRecord* p = visual_polygons(*e);
  const VisualVertex* model = visual_vertices(*e);
  check((p != nullptr) == (e->polygon_count > 0));
  check((model != nullptr) == (e->vertex_count > 0));
  // The second vertex array starts right behind the first, 12 bytes a vertex: with 5 vertices, 60
  // bytes further on.
  check(e->transformed == e->vertices + uint32_t(e->vertex_count) * 12u);
  for (int32_t i = 0; i < e->polygon_count; ++i) {
    check(p[i].flags == kPolygonFlat);
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = polygon_vertex_address(p[i].vertex[k]);
      // The lower bound is tested first, because the unsigned subtraction would wrap below it. An
      // address 24 bytes in gives index 2, which must be in range before model is read.
      check(a >= e->transformed && (a - e->transformed) % 12 == 0);
      const uint32_t index = (a - e->transformed) / 12;
      check(index < uint32_t(e->vertex_count));
      check(model[index].y == p[i].vertex[k].y && model[index].z == p[i].vertex[k].z);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_up();
  if (size < 1 || size > 65536) return 0;
  // The first byte splits the input into the visual and its model.
  const size_t split = std::min<size_t>(size - 1, size_t(data[0]) * 64);
  // With 200 bytes and a first byte of 2, the visual gets 128 bytes and the model the other 71. A
  // first byte of 0 leaves the visual empty.
  const std::string visual(reinterpret_cast<const char*>(data + 1), split);
  const std::string model(reinterpret_cast<const char*>(data + 1 + split), size - 1 - split);
  write("v.v3d", visual);
  write("m.3ds", model);
  const TextValue file = make_text(g_base + "v.v3d");
  // Counted after file is made, so that whatever it holds is in both this count and the final one.
  const int pool = text_pool_in_use();

  const int32_t frames = visual_frame_count(file);
  const int32_t slots = visual_slot_count(file);
  check(frames >= 0 && frames <= kVisualMaxLines && slots >= 1);

  // The table outlives a run; without clearing, check_entry could judge entries left by the
  // previous input.
  resource_slots_reset();
  area_clear(Area::resource_table);
  int32_t frame_count = -1;
  // Starting eight entries before the table's end makes longer visuals run into that end, so at
  // most 8 can be made.
  const int32_t made = load_visual_resources(file, kResourceEntries - 8, 0, false, &frame_count);
  check(made >= 1 && made <= 8 && frame_count >= 0 && frame_count <= made);
  for (int s = 0; s < 8; ++s) check_entry(kResourceEntries - 8 + s);
  load_visual_frame(file, 0, 1, 1, 2);
  check_entry(0);

  for (int32_t frame = 1; frame <= 2; ++frame)
    for (int32_t part = 1; part <= 3; ++part) {
      VisualPart p;
      // Leaves only the part loop; frame 2 is still tried.
      if (visual_read_file_part(file, frame, part, p) != 0) break;
      check(p.source_count >= 0 && p.target_count >= 0);
      for (int32_t i = 0; i < p.source_count; ++i) {
        const int32_t view = triangle_view_class(p.source[i]);
        check(view >= kViewBack && view <= kViewBottom);
      }
      visual_part_release(p);
    }

  // The edits work on the same file in turn, each on the previous one's result.
  visual_duplicate_part(file, 1, 1);
  visual_delete_part(file, 1, 2);
  TextValue line;
  if (visual_find_part(file, 1, 1, line)) visual_replace_part(file, 1, 1, line);
  // Must be set before the rearranging, which may call write_order.
  g_order.assign(model.substr(0, 64));
  set_frames_list_editor(write_order);
  const int32_t rearranged = visual_rearrange_frames(file);
  set_frames_list_editor(nullptr);
  check(rearranged >= 0 && rearranged <= kVisualMaxLines);
  // A file the operations rewrote holds at most 512 lines.
  size_t input_lines = 0;
  // Counts line ends as the loop below does, "\r\n" pairs only. An input already over the limit
  // skips the check.
  for (size_t i = 1; i < visual.size(); ++i) input_lines += visual[i - 1] == '\r' && visual[i] == '\n';
  FILE* f = input_lines <= size_t(kVisualMaxLines) ? std::fopen((g_base + "v.v3d").c_str(), "rb") : nullptr;
  if (f) {
    int lines = 0, c, previous = 0;
    while ((c = std::fgetc(f)) != EOF) {
      if (previous == '\r' && c == '\n') ++lines;
      previous = c;
    }
    std::fclose(f);
    check(lines <= kVisualMaxLines);
  }
  check(text_pool_in_use() == pool);
  resource_slots_reset();
  return 0;
}
