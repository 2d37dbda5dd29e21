// Test helpers of the model-element tests: a fixture with its own base folder
// (the kit's default model and the model fixtures copied in), a scene of its
// own for the model loader (main scene, slot frames, animation sets), and
// writers of small BMP pictures and .x texts.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rm/rm.h"
#include "scene/model_fixture.h"
#include "scene/model_x.h"

namespace model_x_test {

// The scene the model loader works in: slot frames under main, the sets it
// numbers. One at a time, reached by the loader's plain callbacks.
struct TestScene {
  RmFrame* main = nullptr;
  std::vector<RmFrame*> slots = std::vector<RmFrame*>(kResourceEntries, nullptr);
  std::vector<RmAnimationSet*> sets;
};
inline TestScene*& current_scene() {
  static TestScene* scene = nullptr;
  return scene;
}
inline RmFrame* slot_frame(int32_t slot) {
  TestScene* s = current_scene();
  if (!s || slot < 0 || slot >= kResourceEntries) return nullptr;
  if (!s->slots[size_t(slot)]) s->slots[size_t(slot)] = rm_frame_create(s->main);
  return s->slots[size_t(slot)];
}
inline int32_t animation_set_add(RmAnimationSet* set) {
  TestScene* s = current_scene();
  if (!s) return -1;
  s->sets.push_back(rm_add_ref(set));
  return int32_t(s->sets.size() - 1);
}

// Little-endian appends.
inline void le16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void le32(std::string& s, uint32_t v) {
  le16(s, v & 0xFFFF);
  le16(s, v >> 16);
}

// An uncompressed BMP, rows bottom-up and padded to 4 bytes. bits 8: pixels
// are indexes into palette (0x00RRGGBB); 24 and 32: pixels are 0x00RRGGBB.
inline std::string bmp(int w, int h, int bits, const std::vector<uint32_t>& pixels,
                       const std::vector<uint32_t>& palette = {}) {
  const int row = (w * bits / 8 + 3) & ~3;
  const uint32_t palette_bytes = bits == 8 ? 1024 : 0;
  std::string s = "BM";
  le32(s, uint32_t(54 + palette_bytes + uint32_t(row * h)));
  le32(s, 0);
  le32(s, 54 + palette_bytes);
  le32(s, 40);
  le32(s, uint32_t(w));
  le32(s, uint32_t(h));
  le16(s, 1);
  le16(s, uint32_t(bits));
  le32(s, 0);
  le32(s, uint32_t(row * h));
  le32(s, 2835);
  le32(s, 2835);
  le32(s, bits == 8 ? 256 : 0);
  le32(s, 0);
  for (uint32_t i = 0; i < palette_bytes / 4; ++i) le32(s, i < palette.size() ? palette[i] : 0);
  for (int y = h - 1; y >= 0; --y) {
    std::string r;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(w) + size_t(x)];
      if (bits == 8) {
        r += char(p);
      } else {
        r += char(p & 0xFF);
        r += char((p >> 8) & 0xFF);
        r += char((p >> 16) & 0xFF);
        if (bits == 32) r += char(0);
      }
    }
    r.resize(size_t(row), '\0');
    s += r;
  }
  return s;
}

// A .x text file around the given data objects.
inline std::string x_text(const std::string& body) { return "xof 0303txt 0032\n" + body; }

// A Mesh data object: an axis-aligned box from lo to hi (12 triangles), with
// one material of the colour, its texture when named.
inline std::string x_box_mesh(const std::string& name, std::array<float, 3> lo, std::array<float, 3> hi,
                              const std::string& texture = "", const std::string& colour = "1.0;1.0;1.0;1.0;;") {
  std::string s = "Mesh " + name + " {\n8;\n";
  for (int i = 0; i < 8; ++i) {
    s += std::to_string(i & 1 ? hi[0] : lo[0]) + ";" + std::to_string(i & 2 ? hi[1] : lo[1]) + ";" +
         std::to_string(i & 4 ? hi[2] : lo[2]) + (i < 7 ? ";,\n" : ";;\n");
  }
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  s += "6;\n";
  for (int q = 0; q < 6; ++q)
    s += "4;" + std::to_string(quads[q][0]) + "," + std::to_string(quads[q][1]) + "," + std::to_string(quads[q][2]) +
         "," + std::to_string(quads[q][3]) + (q < 5 ? ";,\n" : ";;\n");
  s += "MeshTextureCoords {\n8;\n";
  for (int i = 0; i < 8; ++i) s += std::string(i & 1 ? "1.0" : "0.0") + ";" + (i & 2 ? "1.0" : "0.0") + (i < 7 ? ";,\n" : ";;\n");
  s += "}\nMeshMaterialList {\n1;\n6;\n0,0,0,0,0,0;\nMaterial {\n" + colour + "\n0.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;\n";
  if (!texture.empty()) s += "TextureFilename {\n\"" + texture + "\";\n}\n";
  return s + "}\n}\n}\n";
}

}  // namespace model_x_test

// A base folder with the kit's default model, an empty resource table and
// element states, and a scene for the model loader. Leaves no scene object
// behind.
class ModelXFixture : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    live_before_ = rm_live_objects();
    put(kModelDefaultFile, test_support::read_file(test_support::kit_folder() + kModelDefaultFile));
    for (int i = 0; i < kElementTableSize; ++i) text_values.element_table[i].len = 0;
    rm_ = rm_create();
    scene_.main = rm_frame_create(nullptr);
    model_x_test::current_scene() = &scene_;
    model_scene_.rm = rm_;
    model_scene_.slot_frame = model_x_test::slot_frame;
    model_scene_.animation_set_add = model_x_test::animation_set_add;
    saved_packed_ = scene_load.resources_packed;
    saved_extraction_ = file_state.extraction_file;
  }
  void TearDown() override {
    scene_load.resources_packed = saved_packed_;
    file_state.extraction_file = saved_extraction_;
    model_textures_reset();
    for (RmFrame*& f : scene_.slots) rm_release(f);
    for (RmAnimationSet*& s : scene_.sets) rm_release(s);
    rm_release(scene_.main);
    rm_release(rm_);
    model_x_test::current_scene() = nullptr;
    EXPECT_EQ(rm_live_objects(), live_before_) << "every scene object is released";
    ModelFixture::TearDown();
  }
  // Copies a file of tests/fixtures/models_x/ into the base folder.
  void fixture(const std::string& name, const std::string& as = "") {
    put(as.empty() ? name : as, test_support::read_file(test_support::fixtures_folder() + "models_x/" + name));
  }
  // Element e: a model element of the file (below the base folder, or as
  // given when it starts with "/"); its entries from slot first. Returns the
  // number of entries.
  int32_t element(int e, const std::string& file, int32_t first, bool editor_scene = false) {
    const std::string path = !file.empty() && file[0] == '/' ? file : base_ + file;
    TextValue record = make_text("model|" + path + "|");
    record = field_set(record, 36, make_text("13"), '|');
    text_copy(text_values.element_table[e], record);
    return load_model_resources(make_text(path), first, e, editor_scene);
  }
  const ModelEntry& entry(int slot) { return reinterpret_cast<const ModelEntry&>(resource_entry(slot)); }
  RmFrame* slot(int s) { return scene_.slots[size_t(s)]; }
  std::array<int32_t, 6> box(int e) {
    std::array<int32_t, 6> b;
    for (int k = 0; k < 6; ++k) b[size_t(k)] = element_state(e).dimension[k];
    return b;
  }

  RmContext* rm_ = nullptr;
  model_x_test::TestScene scene_;
  ModelScene model_scene_;
  int live_before_ = 0;
  bool saved_packed_ = false;
  TextValue saved_extraction_;
};
