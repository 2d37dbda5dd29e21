// The software rasteriser: triangles and lines drawn into a caller's 16-bit
// colour buffer (red in bits 11-15, green 5-10, blue 0-4) with a 16-bit depth
// buffer. Standard library only.
//
// Rules every drawing routine keeps:
//  - Vertices come as homogeneous screen points (pixel x · w, pixel y · w,
//    depth · w, w). Triangles are clipped to 0 ≤ depth ≤ 1 and to a guard band
//    around the target, then cut to the clip rectangle pixel by pixel.
//  - Pixel centres lie at (x + 0.5, y + 0.5). Positions are snapped to 1/256
//    pixel. A pixel is drawn when its centre is inside the triangle or on a
//    top or left edge (the top-left fill rule), so triangles sharing an edge
//    never both draw, nor both miss, a pixel on it.
//  - Colours, depth and fog are interpolated linearly on the screen; texture
//    coordinates through 1/w when perspective correction is on.
//  - Depth passes when the new depth is less than the stored one.
//  - The same input always gives the same pixels.
#pragma once
#include <cstdint>

// Largest width and height of a target.
constexpr int kRasterMaxSide = 4096;

// A depth (0..1, given as depth · w) that reaches the depth buffer as 0xFFFE:
// below 0xFFFF, the far value a clear leaves, and at or above every depth a
// draw can write (a draw writes only depths below the stored one, so never
// 0xFFFF). A draw at this depth that tests without writing therefore shows
// only on pixels nothing has been drawn on since the depth buffer was cleared.
constexpr float kRasterDepthUntouched = 65534.0f / 65535.0f;

struct RasterTarget {
  uint16_t* color = nullptr;
  int color_pitch = 0;  // pixels from one row to the next
  uint16_t* depth = nullptr;
  int depth_pitch = 0;
  int width = 0, height = 0;
};

// Pixels x0 <= x < x1, y0 <= y < y1.
struct RasterRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Texels 0xAARRGGBB, rows top to bottom, sides 2^width_log2 × 2^height_log2
// (each at most 2^12). Coordinates repeat: u = 1 is one texture width.
struct RasterTexture {
  const uint32_t* texels = nullptr;
  int width_log2 = 0, height_log2 = 0;
};

enum class RasterDepthMode : uint8_t {
  none,        // neither tested nor written
  test_write,  // tested and written
  test,        // tested, not written
};
enum class RasterFilter : uint8_t { nearest, linear };
// Which screen winding is not drawn; clockwise is as seen on the screen with
// y growing downwards.
enum class RasterCull : uint8_t { none, clockwise, counter_clockwise };

struct RasterState {
  RasterRect clip;                      // also limited to the target
  RasterDepthMode depth = RasterDepthMode::test_write;
  bool gouraud = true;                  // false: the first vertex's colours fill the triangle
  const RasterTexture* texture = nullptr;
  RasterFilter filter = RasterFilter::nearest;
  bool perspective = true;              // texture coordinates interpolated through 1/w
  // Pixels whose alpha (texel alpha × colour alpha) is below alpha_reference
  // are not drawn and leave depth alone.
  bool alpha_test = false;
  uint8_t alpha_reference = 1;
  bool blend = false;                   // colour = source · alpha + buffer · (1 − alpha)
  bool specular = false;                // the specular colour is added after texturing
  bool fog = false;                     // colour = colour · fog + fog colour · (1 − fog)
  uint32_t fog_color = 0;               // 0x00RRGGBB
  bool dither = false;                  // ordered 4 × 4 dither when reducing to 5 and 6 bits
  RasterCull cull = RasterCull::none;
};

struct RasterVertex {
  float x = 0, y = 0, z = 0, w = 1;     // pixel x · w, pixel y · w, depth · w, w
  float r = 1, g = 1, b = 1, a = 1;     // diffuse colour, 0..1
  float sr = 0, sg = 0, sb = 0;         // specular colour, 0..1
  float fog = 1;                        // 1 clear .. 0 all fog colour
  float u = 0, v = 0;                   // texture coordinates
};

// Fills the rectangle (limited to the target) of the colour buffer, the depth
// buffer or both.
void raster_clear(const RasterTarget& target, RasterRect rect, bool clear_color, uint16_t color,
                  bool clear_depth, uint16_t depth);

// Storage the triangle routines work in: every vertex's screen position and
// the clip planes it lies outside of. It grows to the most vertices one draw
// has handed it and is kept for the draws after, so a caller that draws every
// picture through its own work area stops allocating once its scenes' sizes
// have been seen. A work area serves one draw at a time.
struct RasterWork;
RasterWork* raster_work_create();
void raster_work_destroy(RasterWork* work);  // null is ignored

// Triangles given by three vertex indices each. Indices outside the vertex
// array drop their triangle; so do vertices that are not finite numbers.
// Without a work area the calling thread's own one is used.
void raster_draw_triangles(const RasterTarget& target, const RasterState& state, const RasterVertex* vertices,
                           int vertex_count, const uint32_t* indices, int triangle_count,
                           RasterWork* work = nullptr);
// Drawing on several threads: triangle draws are shared out by bands of
// rows, each thread drawing only its own rows, so the picture is the same
// for every count. count 0 (or less) takes the cores of the machine, at most
// 8; the count holds for the whole process. A draw made while another
// thread's draw is using the threads is drawn on its own thread.
void raster_threads_set(int count);
int raster_threads();

// A batch: between raster_batch_begin and raster_batch_end the triangle
// draws made with that work area are kept (their vertices and indices
// copied, so the caller may reuse its arrays at once) and made at the end,
// all on the threads together: one wake-up for a whole picture instead of
// one per draw. The pixels are those the draws give one by one. Nothing else
// may draw into or read the same buffers before the end. With one thread,
// draws are made as they come. Textures and target buffers must stay as
// they are until the end.
void raster_batch_begin(RasterWork* work);
void raster_batch_end(RasterWork* work);

// Lines given by two vertex indices each, one pixel wide, from the first end
// up to (not including) the second; colours and depth as for triangles
// (textures are not used).
void raster_draw_lines(const RasterTarget& target, const RasterState& state, const RasterVertex* vertices,
                       int vertex_count, const uint32_t* indices, int line_count);

// The straightforward rasteriser the fast one is checked against: the same
// clipping, coverage and pixel rules, evaluated pixel by pixel in floating
// point without specialised loops.
void raster_reference_draw_triangles(const RasterTarget& target, const RasterState& state,
                                     const RasterVertex* vertices, int vertex_count, const uint32_t* indices,
                                     int triangle_count);

// The 16-bit pixel of an 8-bit colour, each channel rounded to the nearest
// level; and back, repeating the high bits so that full channels stay 255.
uint16_t raster_pixel(uint32_t red, uint32_t green, uint32_t blue);
uint32_t raster_pixel_rgb(uint16_t pixel);  // 0x00RRGGBB
