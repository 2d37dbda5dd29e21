// Test helpers of the model and visual tests: a .3ds chunk builder for
// well-formed and malformed files, and a fixture whose base folder is a fresh
// folder holding the kit's default models, visual and texture.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/element_state.h"
#include "core/files.h"
#include "core/resource_table.h"
#include "core/text_value.h"
#include "scene/scene.h"
#include "support/test_support.h"

namespace model_builder {

struct V {
  float x, y, z;
};
struct Face {
  uint16_t a, b, c;
};

inline void put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
inline void putf(std::string& s, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  put32(s, u);
}

// A chunk whose length field is the real one, or `length` when given.
inline std::string chunk(uint16_t id, const std::string& body, int64_t length = -1) {
  std::string s;
  put16(s, id);
  put32(s, length >= 0 ? uint32_t(length) : uint32_t(body.size() + 6));
  return s + body;
}
inline std::string vertices(const std::vector<V>& v, int32_t declared = -1) {
  std::string b;
  put16(b, declared >= 0 ? uint32_t(declared) : uint32_t(v.size()));
  for (const V& p : v) {
    putf(b, p.x);
    putf(b, p.y);
    putf(b, p.z);
  }
  return chunk(0x4110, b);
}
inline std::string faces(const std::vector<Face>& f, int32_t declared = -1) {
  std::string b;
  put16(b, declared >= 0 ? uint32_t(declared) : uint32_t(f.size()));
  for (const Face& t : f) {
    put16(b, t.a);
    put16(b, t.b);
    put16(b, t.c);
    put16(b, 0);
  }
  // A smoothing-group sub-chunk, skipped with its face list.
  b += chunk(0x4150, std::string(4 * f.size(), '\0'));
  return chunk(0x4120, b);
}
// A named object whose mesh holds the given chunks (vertex and face lists).
inline std::string object(const std::string& name, const std::string& mesh_chunks) {
  return chunk(0x4000, name + std::string(1, '\0') + chunk(0x4100, mesh_chunks));
}
inline std::string object(const std::string& name, const std::vector<V>& v, const std::vector<Face>& f) {
  return object(name, vertices(v) + faces(f));
}
// The main chunk around an editor chunk holding the objects, with a version
// chunk and a material chunk that the reader skips.
inline std::string model(const std::string& objects) {
  std::string version;
  put32(version, 3);
  const std::string material = chunk(0xAFFF, chunk(0xA000, std::string("mat\0", 4)));
  return chunk(0x4D4D, chunk(0x0002, version) + chunk(0x3D3D, material + objects));
}
// One object of n triangles in a strip across the file's plane z = 0 (the
// scene's floor), width by 1.
inline std::string strip(int n, float width = 1.0f) {
  std::vector<V> v;
  std::vector<Face> f;
  const int columns = n / 2 + 1;
  for (int i = 0; i <= columns; ++i) {
    v.push_back({width * i / float(columns), 0, 0});
    v.push_back({width * i / float(columns), 1, 0});
  }
  for (int i = 0; i < n; ++i) {
    const uint16_t c = uint16_t(i / 2 * 2);
    if (i % 2 == 0)
      f.push_back({c, uint16_t(c + 1), uint16_t(c + 2)});
    else
      f.push_back({uint16_t(c + 1), uint16_t(c + 3), uint16_t(c + 2)});
  }
  return model(object("strip", v, f));
}

}  // namespace model_builder

// A base folder of its own with the kit's default files, empty resource
// slots and element states.
class ModelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_base_ = file_state.base_folder;
    saved_data_ = file_state.data_folder;
    base_ = test_support::temp_folder();
    ASSERT_FALSE(base_.empty());
    const std::string kit = test_support::kit_folder();
    for (const char* f : {"3dsfiles/default_.3ds", "visuals/default_.3ds", "visuals/default_.v3d",
                          "images/default_.bmp"})
      test_support::write_file(base_ + f, test_support::read_file(kit + f));
    text_assign(file_state.base_folder, base_);
    // What a test writes into its data folder (the frame list of a
    // re-arranged visual) stays out of the kit folder other tests copy.
    text_assign(file_state.data_folder, test_support::kit_data_view());
    resource_slots_reset();
    area_clear(Area::resource_table);
    area_clear(Area::element_states);
    scene_load.model_preview_flag = false;
  }
  void TearDown() override {
    resource_slots_reset();
    scene_load.model_preview_flag = false;
    file_state.base_folder = saved_base_;
    file_state.data_folder = saved_data_;
  }
  // Writes a file below the base folder.
  void put(const std::string& relative, const std::string& bytes) { test_support::write_file(base_ + relative, bytes); }
  std::string get(const std::string& relative) { return test_support::read_file(base_ + relative); }
  TextValue path(const std::string& relative) { return make_text(base_ + relative); }

  std::string base_;
  TextValue saved_base_, saved_data_;
};
