// Every default file of the kit folder, loaded through the engine's own
// loader for its kind, with the base folder pointing at an empty folder so
// that no loader can fall back on another kit file: each result is compared
// with what the file itself holds, or told apart from the loader's built-in
// stand-in (one transparent pixel, thirteen empty glyphs, no triangle, an
// empty map). And every file the kit-data writer puts in the kit folder is
// one of these, so none goes unchecked.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "brain/brain.h"
#include "core/arena.h"
#include "core/config_files.h"
#include "core/element_record.h"
#include "core/files.h"
#include "core/math_tables.h"
#include "core/resource_table.h"
#include "core/user_messages.h"
#include "kit_run.h"
#include "platform/audio/wave_file.h"
#include "platform/rm/rm.h"
#include "project/project_file.h"
#include "scene/scene.h"
#include "ui/ui.h"

using test_support::read_file;
using test_support::write_file;

namespace {

std::string kit(const std::string& name) { return test_support::kit_folder() + name; }

// The kinds of default files and how each is loaded.
enum class Kind {
  camera, counter, flat_shape, sprite, frame, panel, menu_bar, background, bmp, model, visual, x_mesh,
  ground_map, track, sound, font, math_table, brain, project, element, quality, display_mode
};

struct DefaultFile {
  const char* path;
  Kind kind;
};

// Every default file the Parts name, with the kit's own extras (the hood's
// placeholder and picture, the ground's model, the jeep's views).
const DefaultFile kDefaults[] = {
    {"cameras/default_.03d", Kind::camera},
    {"counters/default_.pcx", Kind::counter},
    {"data/error.pcx", Kind::flat_shape},
    {"grndmaps/default_.pcx", Kind::flat_shape},
    {"images/jeep001_.pcx", Kind::flat_shape},
    {"images/jeep002_.pcx", Kind::flat_shape},
    {"images/jeep003_.pcx", Kind::flat_shape},
    {"images/jeep004_.pcx", Kind::flat_shape},
    {"images/jeep005_.pcx", Kind::flat_shape},
    {"images/jeep006_.pcx", Kind::flat_shape},
    {"sprites/default_.pcx", Kind::sprite},
    {"frames/default_.pcx", Kind::frame},
    {"images/default_.pcx", Kind::frame},
    {"images/wait_.pcx", Kind::frame},
    {"images/anykey_.pcx", Kind::frame},
    {"data/wait_.pcx", Kind::frame},
    {"data/end_.pcx", Kind::frame},
    {"data/panels.pcx", Kind::panel},
    {"data/panels2.pcx", Kind::panel},
    {"data/mini02.pcx", Kind::menu_bar},
    {"bckgrnds/default_.pcx", Kind::background},
    {"bckgrnds/default_.g3d", Kind::background},
    {"bckgrnds/bkgr000_.bmp", Kind::bmp},
    {"bckgrnds/bkgr001_.bmp", Kind::bmp},
    {"images/default_.bmp", Kind::bmp},
    {"data/error.bmp", Kind::bmp},
    {"3dsfiles/default_.3ds", Kind::model},
    {"visuals/default_.3ds", Kind::model},
    {"grndmaps/default_.3ds", Kind::model},
    {"3dshapes/default_.a3d", Kind::model},
    {"visuals/default_.v3d", Kind::visual},
    {"xvisuals/default_.x", Kind::x_mesh},
    {"data/bndbox.x", Kind::x_mesh},
    {"data/radius.x", Kind::x_mesh},
    {"data/cross.x", Kind::x_mesh},
    {"data/hood0a.x", Kind::x_mesh},
    {"data/hood0b.x", Kind::x_mesh},
    {"data/hood1a.x", Kind::x_mesh},
    {"data/hood1b.x", Kind::x_mesh},
    {"data/hood2a.x", Kind::x_mesh},
    {"data/hood2b.x", Kind::x_mesh},
    {"data/hood3a.x", Kind::x_mesh},
    {"data/hood3b.x", Kind::x_mesh},
    {"data/hood4a.x", Kind::x_mesh},
    {"data/hood4b.x", Kind::x_mesh},
    {"grndmaps/default_.m3d", Kind::ground_map},
    {"tracks/default_.i3d", Kind::track},
    {"sounds/null_.wav", Kind::sound},
    {"sounds/default_.wav", Kind::sound},
    {"data/font.fnt", Kind::font},
    {"data/font8.fnt", Kind::font},
    {"data/sinus.bin", Kind::math_table},
    {"data/sinusbig.bin", Kind::math_table},
    {"data/atan.bin", Kind::math_table},
    {"data/random.bin", Kind::math_table},
    {"brains/null_.brn", Kind::brain},
    {"brains/default_.brn", Kind::brain},
    {"projects/myprj/default_.prj", Kind::project},
    {"projects/myprj/default.prj", Kind::project},
    {"elements/myele/default_.ele", Kind::element},
    {"data/quality.dat", Kind::quality},
    {"data/dsplmode.dat", Kind::display_mode},
};

std::vector<std::string> collected_boxes;
int collect_box(const TextValue& text, const TextValue&) {
  collected_boxes.push_back(text_string(text));
  return 1;
}

class KitDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_base_ = file_state.base_folder;
    saved_data_ = file_state.data_folder;
    empty_ = test_support::temp_folder();
    text_assign(file_state.base_folder, empty_);
    text_assign(file_state.data_folder, empty_ + "data/");
    canvas_init();
    resource_slots_reset();
    area_clear(Area::resource_table);
  }
  void TearDown() override {
    fonts_forget();
    resource_slots_reset();
    file_state.base_folder = saved_base_;
    file_state.data_folder = saved_data_;
  }
  std::string empty_;

 private:
  TextValue saved_base_, saved_data_;
};

int32_t pcx_area(const std::string& path, int32_t& w, int32_t& h) {
  if (!pcx_dimensions(make_text(path), w, h)) return 0;
  return w * h;
}

bool power_of_two(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Loads one default file through its loader and checks the result against
// the file. Failures name the file.
void check(const DefaultFile& d, const std::string& empty) {
  const std::string path = kit(d.path);
  const TextValue file = make_text(path);
  SCOPED_TRACE(d.path);
  ASSERT_TRUE(test_support::file_present(path));
  const std::string bytes = read_file(path);
  int32_t w = 0, h = 0;
  switch (d.kind) {
    case Kind::camera: {
      load_camera(file, 0);
      const CameraEntry& e = reinterpret_cast<const CameraEntry&>(resource_entry(0));
      ASSERT_EQ(std::string(e.tag, 4), "d30.");
      ASSERT_GE(bytes.size(), 176u);
      ASSERT_TRUE(arena_contains(e.block, sizeof(CameraBlock)));
      EXPECT_EQ(std::memcmp(arena_ptr<uint8_t>(e.block), bytes.data() + 64, 112), 0) << "the block is the file's";
      break;
    }
    case Kind::counter: {
      load_counter(file, 0);
      const CounterStrip* s = arena_ptr<CounterStrip>(reinterpret_cast<const CounterEntry&>(resource_entry(0)).strip);
      ASSERT_NE(s, nullptr);
      ASSERT_GT(pcx_area(path, w, h), 0);
      EXPECT_EQ(s->width, w);
      EXPECT_EQ(s->height, h);
      for (int g = 0; g < 13; ++g) EXPECT_GT(s->glyph_width[g], 0) << "glyph " << g;
      break;
    }
    case Kind::flat_shape: {
      ASSERT_GT(pcx_area(path, w, h), 0);
      EXPECT_TRUE(power_of_two(w) && power_of_two(h)) << w << " x " << h;
      load_flat_shape(file, 0, 1);
      const FlatShapeEntry& e = reinterpret_cast<const FlatShapeEntry&>(resource_entry(0));
      EXPECT_EQ(e.width, w);
      EXPECT_EQ(e.height, h);
      break;
    }
    case Kind::sprite: {
      ASSERT_GT(pcx_area(path, w, h), 1);
      load_sprite(file, 0);
      const SpriteEntry& e = reinterpret_cast<const SpriteEntry&>(resource_entry(0));
      EXPECT_EQ(e.width, w);
      EXPECT_EQ(e.height, h);
      EXPECT_GT(e.runs_size, 16u) << "visible pixels";
      break;
    }
    case Kind::frame: {
      std::vector<uint8_t> picture(640 * 480 + 768);
      EXPECT_EQ(pcx_load(file, picture.data(), kPcxCube, uint32_t(picture.size())), 640 * 480);
      load_frame(file, 0);
      EXPECT_EQ(std::string(resource_entry(0).tag, 4), "d3f.");
      // The stand-in is one pixel; a whole screen's code is far longer.
      const FrameEntry& e = reinterpret_cast<const FrameEntry&>(resource_entry(0));
      EXPECT_GT(e.pixel_table - e.code, 1000u);
      break;
    }
    case Kind::panel: {
      std::vector<uint8_t> picture(16384);
      ASSERT_GT(pcx_area(path, w, h), 0);
      EXPECT_EQ(w, kPanelWidth);
      EXPECT_EQ(pcx_load(file, picture.data(), kPcxCube, uint32_t(picture.size())), w * h);
      break;
    }
    case Kind::menu_bar: {
      // The virtual editor's picture fills its 12,800-byte buffer exactly.
      std::vector<uint8_t> picture(12800);
      EXPECT_EQ(pcx_load(file, picture.data(), kPcxCube, uint32_t(picture.size())), 12800);
      break;
    }
    case Kind::background: {
      load_background(file, 0);
      const BackgroundEntry& e = reinterpret_cast<const BackgroundEntry&>(resource_entry(0));
      ASSERT_EQ(std::string(e.tag, 4), "d3g.");
      if (path.size() > 4 && path.substr(path.size() - 4) == ".g3d") {
        EXPECT_EQ(std::memcmp(&e, bytes.data(), 64), 0) << "the entry is the file's first 64 bytes";
      } else {
        ASSERT_GT(pcx_area(path, w, h), 0);
        EXPECT_EQ(e.width, w);
        EXPECT_EQ(e.height, h);
      }
      break;
    }
    case Kind::bmp: {
      std::vector<uint8_t> picture(1024 * 1024);
      int32_t bw = 0, bh = 0;
      EXPECT_GT(bmp_picture_load(file, picture.data(), uint32_t(picture.size()), bw, bh), 1);
      EXPECT_GT(bw, 1);
      EXPECT_GT(bh, 1);
      break;
    }
    case Kind::model: {
      std::vector<IntegerTriangle> triangles(4096);
      const int32_t n = model_3ds_read(file, ModelForm::integers, triangles.data(), uint32_t(triangles.size()));
      EXPECT_GT(n, 0) << "no usable triangles";
      break;
    }
    case Kind::visual: {
      // Its parts name their models below the base folder: the empty folder
      // gets those files and nothing else, so the parts cannot turn into
      // the kit's default model.
      for (const std::string& line : kit_test::lines_of(bytes))
        for (int f : {3, 30}) {
          const std::string model = kit_test::field(line, f);
          ASSERT_EQ(model.substr(0, 2), "./");
          write_file(empty + model.substr(2), read_file(kit(model.substr(2))));
        }
      load_visual_frame(file, 0, 0, 1, 0);
      const VisualFrameEntry* e = visual_frame_entry(0);
      ASSERT_NE(e, nullptr);
      EXPECT_GT(e->polygon_count, 0);
      EXPECT_GT(e->vertex_count, 0);
      break;
    }
    case Kind::x_mesh: {
      RmContext* rm = rm_create();
      RmMesh* mesh = rm_mesh_create();
      EXPECT_TRUE(rm_mesh_load(rm, mesh, path, nullptr, nullptr));
      EXPECT_GT(rm_mesh_face_count(mesh), 0);
      rm_release(mesh);
      rm_release(rm);
      break;
    }
    case Kind::ground_map: {
      load_ground_map(file, 0);
      const GroundMapEntry& e = reinterpret_cast<const GroundMapEntry&>(resource_entry(0));
      GroundMapView view;
      ASSERT_TRUE(ground_map_view(resource_entry(0), view)) << "not the empty stand-in";
      GroundMapHeader header;
      std::memcpy(&header, bytes.data(), sizeof header);
      EXPECT_EQ(e.checksum, header.checksum);
      EXPECT_EQ(e.span, header.span);
      EXPECT_EQ(e.block_bytes, bytes.size() - 64);
      break;
    }
    case Kind::track: {
      load_track(file, 0);
      const TrackEntry& e = reinterpret_cast<const TrackEntry&>(resource_entry(0));
      EXPECT_EQ(e.end - e.start, bytes.size());
      EXPECT_EQ(bytes.size() % 24, 0u);
      break;
    }
    case Kind::sound: {
      WaveSound sound;
      EXPECT_TRUE(wave_read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sound));
      EXPECT_FALSE(sound.data.empty());
      break;
    }
    case Kind::font: {
      const bool small = path.find("font8") != std::string::npos;
      EXPECT_TRUE(font_load(file, small));
      const int height = font_current().height;  // a packed field: read by value
      EXPECT_GT(height, 0);
      fonts_forget();
      break;
    }
    case Kind::math_table: {
      // The tables are loaded from a data folder together; the sine of a
      // right angle and the last arc tangent show they were read.
      const std::string data = empty + "tables/data/";
      for (const char* t : {"sinus.bin", "sinusbig.bin", "atan.bin", "random.bin"})
        write_file(data + t, read_file(kit(std::string("data/") + t)));
      const TextValue saved = file_state.data_folder;
      text_assign(file_state.data_folder, data);
      math_tables_load();
      file_state.data_folder = saved;
      EXPECT_EQ(sin_cos_big(46080).sin, 32768);
      EXPECT_EQ(sin_cos_big(0).cos, 32768);
      EXPECT_EQ(atan2(1000, 1000), 23040);
      break;
    }
    case Kind::brain: {
      text_assign(text_values.element_table[0], "Brain|-|./sounds/null_.wav|" + path +
                                        "|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1|0|1|0|0|0||0/1|4096/2/50/0|0");
      elements.last = 0;
      collected_boxes.clear();
      set_message_box_hook(collect_box);
      compile_all_brains(1);
      set_message_box_hook(nullptr);
      EXPECT_TRUE(collected_boxes.empty()) << collected_boxes.front();
      EXPECT_NE(brain_entry_of(0), 0u);
      break;
    }
    case Kind::project: {
      // Loading makes working copies of brains beside the base folder.
      const std::string base = empty + "project/";
      std::filesystem::create_directories(base + "brains");
      const TextValue saved = file_state.base_folder;
      text_assign(file_state.base_folder, base);
      EXPECT_EQ(project_load(file), 1);
      EXPECT_EQ(elements.last, 0);
      EXPECT_EQ(text_string(field_get(text_values.element_table[0], 1, '|')), "Camera");
      EXPECT_EQ(text_string(field_get(text_values.element_table[0], 2, '|')), base + "cameras/default_.03d");
      EXPECT_EQ(text_string(field_get(text_values.element_table[0], 36, '|')), "0");
      file_state.base_folder = saved;
      break;
    }
    case Kind::element: {
      // An element file: one element record, its picture a kit file.
      const std::vector<std::string> lines = kit_test::lines_of(bytes);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(kit_test::field(lines[0], 36), "11");
      const std::string aspect = kit_test::field(lines[0], 2);
      ASSERT_EQ(aspect.substr(0, 2), "./");
      EXPECT_TRUE(test_support::file_present(kit(aspect.substr(2))));
      break;
    }
    case Kind::quality: {
      // The stand-alone builder copies it as the game's quality.dat.
      write_file(empty + "quality.dat", bytes);
      config_state.quality_word = 0;
      quality_read_and_delete();
      EXPECT_EQ(config_state.quality_word & 0x104u, 0x104u) << "NORMAL DISPLAY and 3D BACKGROUND";
      EXPECT_NE(config_state.quality_word & (3u << 9), 0u) << "sound on";
      EXPECT_FALSE(test_support::file_present(empty + "quality.dat"));
      config_state.quality_word = 0;
      break;
    }
    case Kind::display_mode: {
      ASSERT_EQ(bytes.size(), 8u);
      write_file(empty + "dsplmode.dat", bytes);
      write_file(empty + "runmode.ini", "x.prj\r\n1\r\n0\r\n0\r\n0\r\n");
      EXPECT_EQ(display_mode_choose(1 | 4 | 16), 1);
      config_state.display_mode_code = 1;
      break;
    }
  }
}

TEST_F(KitDefaults, EveryDefaultFileLoadsThroughItsLoader) {
  for (const DefaultFile& d : kDefaults) check(d, empty_);
}

// Every file the kit-data writer makes belongs to a kind above, so a new
// default file cannot go unloaded: the writer is run into an empty folder
// and every file it writes is looked up. The kit's projects (each with tests
// of its own) are not default files.
TEST(KitFolder, EveryDefaultFileIsOnTheList) {
  std::set<std::string> listed;
  for (const DefaultFile& d : kDefaults) listed.insert(d.path);
  const std::string fresh = test_support::temp_folder();
  const kit_test::Result r = kit_test::run(std::string(GLIMMER_BINARY_DIR) + "/kitdata/kitdata " + fresh, 600);
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<std::string> unlisted;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(fresh)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(entry.path(), fresh).generic_string();
    if (rel.rfind("projects/", 0) == 0 && rel.rfind("projects/myprj/", 0) != 0) continue;
    if (!listed.count(rel)) unlisted.push_back(rel);
  }
  EXPECT_TRUE(unlisted.empty()) << "not loaded by the test: " << ::testing::PrintToString(unlisted);
}

}  // namespace
