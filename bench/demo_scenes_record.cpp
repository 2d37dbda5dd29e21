// Recording the demo race's pictures: the rasteriser's entry points are
// wrapped at link time (-Wl,--wrap), so that while a picture of a listed tic
// is drawn every clear and triangle draw is copied before it is made; the
// head-up display is then drawn once more over black and over white to tell
// its opaque, translucent and empty pixels apart.
// Depends on the engine's libraries (headless_engine.h).
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "demo_scenes.h"
#include "headless_engine.h"

// The wrapped and the real entry points, by their linker names.
extern "C" {
// The linker name spells out the parameter types, so a changed signature of raster_draw_triangles
// needs new __real_ and __wrap_ names here as well as in the link options.
void __real__Z21raster_draw_trianglesRK12RasterTargetRK11RasterStatePK12RasterVertexiPKjiP10RasterWork(
    const RasterTarget&, const RasterState&, const RasterVertex*, int, const uint32_t*, int, RasterWork*);
void __real__Z12raster_clearRK12RasterTarget10RasterRectbtbt(const RasterTarget&, RasterRect, bool, uint16_t, bool,
                                                            uint16_t);
}

namespace {

// Kept as one global because the wrappers have the rasteriser's fixed signatures and cannot be
// handed a recording context.
struct Recorder {
  DemoScene* scene = nullptr;  // the picture being recorded, or none
  // From a texel address to its place in the scene's textures. Addresses identify texels only
  // within one picture, hence the clearing before each recording.
  std::map<const uint32_t*, int> texture_of;
  bool started = false;
  std::vector<int> tics;
  int display_mode = 1;
  std::vector<DemoScene>* out = nullptr;
};
Recorder g_recorder;

// Takes the size and starting colours from the picture's first target that has a colour buffer. It
// must run before the real call, or the copy would already hold that call's pixels. A depth-only
// target leaves started false, so a later call can still supply them.
void record_start(const RasterTarget& t) {
  DemoScene& s = *g_recorder.scene;
  if (g_recorder.started || !t.color) return;
  g_recorder.started = true;
  s.width = t.width;
  s.height = t.height;
  s.start.resize(size_t(t.width) * size_t(t.height));
  // Row by row, because the target's pitch may be wider than the picture while start is packed
  // without gaps.
  for (int y = 0; y < t.height; ++y)
    std::copy_n(t.color + size_t(y) * size_t(t.color_pitch), t.width, s.start.begin() + long(y) * t.width);
}

// Copies the texels on first use and gives back the earlier place on later uses, so draws sharing
// texels share one copy. The result is -1 where there is no texture.
int record_texture(const RasterTexture* tex) {
  if (!tex || !tex->texels) return -1;
  DemoScene& s = *g_recorder.scene;
  const auto found = g_recorder.texture_of.find(tex->texels);
  if (found != g_recorder.texture_of.end()) return found->second;
  RecordedTexture r;
  r.width_log2 = tex->width_log2;
  r.height_log2 = tex->height_log2;
  // The logarithms add up: 8 and 6 mean 256 x 64, which is 1 << 14 = 16384 texels.
  r.texels.assign(tex->texels, tex->texels + (size_t(1) << (tex->width_log2 + tex->height_log2)));
  s.textures.push_back(std::move(r));
  g_recorder.texture_of[tex->texels] = int(s.textures.size() - 1);
  return int(s.textures.size() - 1);
}

// The head-up display as a screen-sized texture: opaque pixels as they are,
// translucent ones (drawn as the average with what lies below) at half
// alpha, and the rest transparent.
void record_hud(DemoScene& s) {
  const size_t n = size_t(s.width) * size_t(s.height);
  std::vector<uint16_t> black(n, 0x0000), white(n, 0xFFFF);
  for (std::vector<uint16_t>* b : {&black, &white}) {
    Surface surface;
    surface.pixels = reinterpret_cast<uint8_t*>(b->data());
    surface.pitch = s.width * 2;
    surface.width = s.width;
    surface.height = s.height;
    overlay_pass_to(surface, elements.last);
  }
  // The smallest powers of two that hold the picture: 640 x 480 gives 10 and 9, a 1024 x 512
  // texture.
  int wl = 0, hl = 0;
  while ((1 << wl) < s.width) ++wl;
  while ((1 << hl) < s.height) ++hl;
  RecordedTexture hud;
  hud.width_log2 = wl;
  hud.height_log2 = hl;
  // Zero is fully transparent, so untouched pixels and the margin beyond the picture need no
  // writing.
  hud.texels.assign(size_t(1) << (wl + hl), 0);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const uint16_t b = black[size_t(y) * s.width + x], w = white[size_t(y) * s.width + x];
      uint32_t& texel = hud.texels[(size_t(y) << wl) + x];
      // Still black over black and white over white means nothing was drawn here. Opaque black
      // differs, since it reads 0x0000 over both, and falls to the next test.
      if (b == 0x0000 && w == 0xFFFF) continue;
      if (b == w) {
        texel = 0xFF000000u | raster_pixel_rgb(b);
      } else {
        // Over black the average is half the colour.
        const uint32_t rgb = raster_pixel_rgb(b);
        // Doubling undoes the averaging with black: 100 becomes 200. The clamp stops a channel of
        // 128 or more from spilling into its neighbour when packed.
        const uint32_t r = std::min(255u, ((rgb >> 16) & 0xFF) * 2), g = std::min(255u, ((rgb >> 8) & 0xFF) * 2),
                       bl = std::min(255u, (rgb & 0xFF) * 2);
        texel = 0x80000000u | r << 16 | g << 8 | bl;
      }
    }
  s.textures.push_back(std::move(hud));
  RecordedDraw d;
  d.texture = int(s.textures.size() - 1);
  d.state.clip = {0, 0, s.width, s.height};
  d.state.depth = RasterDepthMode::none;
  d.state.gouraud = false;
  d.state.perspective = false;
  d.state.blend = true;
  d.state.alpha_test = true;
  // The texels carry alpha 0, 0x80 or 0xFF, so a reference of 1 separates the empty ones from the
  // drawn ones.
  d.state.alpha_reference = 1;
  const float w = float(s.width), h = float(s.height);
  // The picture covers just part of the texture: 640 / 1024 = 0.625 across and 480 / 512 = 0.9375
  // down.
  const float u = w / float(1 << wl), v = h / float(1 << hl);
  const float corners[4][4] = {{0, 0, 0, 0}, {w, 0, u, 0}, {w, h, u, v}, {0, h, 0, v}};
  for (const auto& c : corners) {
    RasterVertex vx;
    vx.x = c[0], vx.y = c[1], vx.z = 0, vx.w = 1, vx.u = c[2], vx.v = c[3];
    d.vertices.push_back(vx);
  }
  d.indices = {0, 1, 2, 0, 2, 3};
  s.draws.push_back(std::move(d));
}

// Stands in for the engine's picture routine. Pictures of unlisted tics pass straight through; for
// a listed one the wrappers fill a local scene during run_picture, then the display and the shown
// picture are added.
void recording_picture() {
  const int tic = automation_tic();
  const bool due = std::find(g_recorder.tics.begin(), g_recorder.tics.end(), tic) != g_recorder.tics.end();
  if (!due) {
    run_picture();
    return;
  }
  DemoScene scene;
  g_recorder.scene = &scene;
  g_recorder.started = false;
  g_recorder.texture_of.clear();
  run_picture();
  // Detached before the display is drawn again, so that the wrappers merely forward from here and
  // the two extra passes cannot enter the scene's draws.
  g_recorder.scene = nullptr;
  if (!g_recorder.started) return;
  record_hud(scene);
  int32_t pitch = 0;
  if (const uint16_t* front = display_lock(DisplayBuffer::front, pitch)) {
    scene.engine_picture.resize(size_t(scene.width) * scene.height);
    for (int y = 0; y < scene.height; ++y)
      std::copy_n(front + size_t(y) * size_t(pitch), scene.width, scene.engine_picture.begin() + long(y) * scene.width);
    display_unlock(DisplayBuffer::front);
  }
  scene.name = "tic " + std::to_string(tic) + " " + std::to_string(scene.width) + "x" + std::to_string(scene.height);
  g_recorder.out->push_back(std::move(scene));
}

}  // namespace

extern "C" {
// Copies the draw, then always forwards it, so the engine's picture is unaffected. Empty draws are
// forwarded unrecorded. The texture pointer is replaced by an index, because the recording
// outlives the engine's texels.
void __wrap__Z21raster_draw_trianglesRK12RasterTargetRK11RasterStatePK12RasterVertexiPKjiP10RasterWork(
    const RasterTarget& target, const RasterState& state, const RasterVertex* vertices, int vertex_count,
    const uint32_t* indices, int triangle_count, RasterWork* work) {
  if (g_recorder.scene && vertices && indices && vertex_count > 0 && triangle_count > 0) {
    record_start(target);
    RecordedDraw d;
    d.state = state;
    d.state.texture = nullptr;
    d.texture = record_texture(state.texture);
    d.vertices.assign(vertices, vertices + vertex_count);
    d.indices.assign(indices, indices + size_t(triangle_count) * 3);
    g_recorder.scene->draws.push_back(std::move(d));
  }
  __real__Z21raster_draw_trianglesRK12RasterTargetRK11RasterStatePK12RasterVertexiPKjiP10RasterWork(
      target, state, vertices, vertex_count, indices, triangle_count, work);
}

void __wrap__Z12raster_clearRK12RasterTarget10RasterRectbtbt(const RasterTarget& target, RasterRect rect,
                                                            bool clear_color, uint16_t color, bool clear_depth,
                                                            uint16_t depth) {
  if (g_recorder.scene) {
    record_start(target);
    RecordedDraw d;
    d.clear = true;
    d.rect = rect;
    // A flag counts only if the target has that buffer. The replay target has both, and would
    // otherwise clear one that the original call could not reach.
    d.clear_color = clear_color && target.color;
    d.clear_depth = clear_depth && target.depth;
    d.color = color;
    d.depth = depth;
    g_recorder.scene->draws.push_back(std::move(d));
  }
  __real__Z12raster_clearRK12RasterTarget10RasterRectbtbt(target, rect, clear_color, color, clear_depth, depth);
}
}

// Clears hold no indices and add nothing; the head-up display adds 2.
size_t DemoScene::triangle_count() const {
  size_t n = 0;
  for (const RecordedDraw& d : draws) n += d.indices.size() / 3;
  return n;
}

// Runs the engine in a temporary copy of the kit with recording_picture installed. tics must not
// be empty, since its largest entry is read, and scenes must arrive empty, since its final size is
// compared with the number of tics.
bool demo_scenes_record(const std::vector<int>& tics, int display_mode, std::vector<DemoScene>& scenes,
                        std::string& error) {
  namespace fs = std::filesystem;
  // The process id keeps benchmarks running at the same time out of each other's folders.
  const fs::path folder = fs::temp_directory_path() / ("glimmer-bench-demo-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(GLIMMER_KIT_DIR))
    if (entry.is_directory()) fs::copy(entry.path(), folder / entry.path().filename(), fs::copy_options::recursive);
  if (FILE* f = std::fopen((folder / "runmode.ini").c_str(), "wb")) {
    std::fprintf(f, "%s\r\n1\r\n0\r\n0\r\n0\r\n", (folder / "projects/demo/demo.prj").c_str());
    std::fclose(f);
  }
  HeadlessOptions options;
  options.display_mode = display_mode;
  options.input_script = GLIMMER_DEMO_DRIVE;
  options.virtual_clock = true;
  options.draw_threads = raster_threads();  // as the caller set it
  g_recorder.tics = tics;
  g_recorder.display_mode = display_mode;
  g_recorder.out = &scenes;
  const int last = *std::max_element(tics.begin(), tics.end());
  // The step limit lies just past the last wanted tic: 800 gives 802.
  const bool started = headless_engine_start(folder.string(), last + 2, options);
  if (started) {
    run_picture_routine_set(recording_picture);
    dispatcher();
    run_picture_routine_set(nullptr);
    automation_finish();
  }
  // Removed before the result is looked at, so a failed start leaves no folder behind either.
  fs::remove_all(folder);
  if (!started) {
    error = "the headless engine did not start";
    return false;
  }
  if (scenes.size() != tics.size()) {
    error = "the run recorded " + std::to_string(scenes.size()) + " of " + std::to_string(tics.size()) + " pictures";
    return false;
  }
  return true;
}

// The textures point into the scene's own texels, so the scene must outlive the target and its
// texel vectors must not be reallocated.
void demo_target_init(DemoTarget& target, const DemoScene& scene) {
  target.color = scene.start;
  // Filled here once; demo_scene_draw does not refill it, so between repeated frames depth is
  // reset by the recorded clears.
  target.depth.assign(scene.start.size(), 0xFFFF);
  target.textures.clear();
  for (const RecordedTexture& t : scene.textures) {
    RasterTexture r;
    r.texels = t.texels.data();
    r.width_log2 = t.width_log2;
    r.height_log2 = t.height_log2;
    target.textures.push_back(r);
  }
}

void demo_scene_draw(const DemoScene& scene, DemoTarget& target) {
  // Restores the starting colours so that each repeated frame begins from the same picture.
  std::copy(scene.start.begin(), scene.start.end(), target.color.begin());
  RasterTarget t;
  t.color = target.color.data();
  t.color_pitch = scene.width;
  t.depth = target.depth.data();
  t.depth_pitch = scene.width;
  t.width = scene.width;
  t.height = scene.height;
  // Made on the first frame and reused by later ones; the target's destructor frees it.
  if (!target.work) target.work = raster_work_create();
  // As the engine draws: the triangles between two clears in one batch.
  raster_batch_begin(target.work);
  for (const RecordedDraw& d : scene.draws) {
    if (d.clear) {
      // The batch is closed first so that triangles recorded before the clear are finished before
      // it, and those after it go into a new batch.
      raster_batch_end(target.work);
      RasterTarget c = t;
      if (!d.clear_color) c.color = nullptr;
      if (!d.clear_depth) c.depth = nullptr;
      raster_clear(c, d.rect, d.clear_color, d.color, d.clear_depth, d.depth);
      raster_batch_begin(target.work);
      continue;
    }
    // A copy, because the scene is constant and its recorded state has a null texture pointer to
    // be filled from this target.
    RasterState s = d.state;
    s.texture = d.texture >= 0 ? &target.textures[size_t(d.texture)] : nullptr;
    raster_draw_triangles(t, s, d.vertices.data(), int(d.vertices.size()), d.indices.data(),
                          int(d.indices.size() / 3), target.work);
  }
  raster_batch_end(target.work);
}
