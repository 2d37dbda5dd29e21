// The peer of the demo-scene benchmark: a recorded picture drawn by Mesa's
// llvmpipe through OSMesa, fixed-function OpenGL with the rasteriser's state
// mapped onto it draw by draw: the homogeneous screen points through one
// projection that maps pixels to the viewport, fog as a fog coordinate,
// highlights as the secondary colour, flat colour from the first vertex.
// All vertices and indices sit in static buffers; textures are made once.
// Depends on OSMesa and GL.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <cstddef>

#include "demo_scenes.h"

// A scene turned into OpenGL objects once by demo_peer_create and then drawn any number of times
// by demo_peer_frame. The scene is borrowed and must outlive the peer. The context draws straight
// into pixels, so that vector must keep its size and storage while the context exists.
struct DemoPeer {
  const DemoScene* scene = nullptr;
  OSMesaContext context = nullptr;
  std::vector<uint16_t> pixels;
  // The vertex buffer, then the index buffer. Both stay bound in the context after creation.
  GLuint buffers[2] = {};
  // In the order of scene.textures, so that a draw's texture number indexes it directly.
  std::vector<GLuint> textures;
  // Has one entry more than the scene has draws: the last is the quad of the start picture.
  std::vector<size_t> first_index;  // per draw, into the index buffer
  GLuint start_texture = 0;
};

namespace {

// The pointers are byte offsets into the buffer bound to GL_ARRAY_BUFFER, so the vertex buffer
// must be bound before this call. The arrangement is context state, which is why one call at
// creation serves every frame.
void bind_arrays() {
  const GLsizei stride = sizeof(RasterVertex);
  glVertexPointer(4, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(RasterVertex, x)));
  glColorPointer(4, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(RasterVertex, r)));
  glSecondaryColorPointer(3, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(RasterVertex, sr)));
  glFogCoordPointer(GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(RasterVertex, fog)));
  glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(RasterVertex, u)));
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
  glEnableClientState(GL_FOG_COORD_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Cuts the rectangle to the picture and turns one that is inverted or outside into an empty one,
// since glScissor rejects negative sizes. At width 640, x from 700 to 800 ends as 700 to 700.
// OpenGL counts rows from the bottom, so at height 480 the rows 10 to 30 become y 450 with height
// 20.
void scissor(const DemoScene& s, RasterRect r) {
  r.x0 = r.x0 < 0 ? 0 : r.x0;
  r.y0 = r.y0 < 0 ? 0 : r.y0;
  r.x1 = r.x1 > s.width ? s.width : r.x1;
  r.y1 = r.y1 > s.height ? s.height : r.y1;
  if (r.x1 < r.x0) r.x1 = r.x0;
  if (r.y1 < r.y0) r.y1 = r.y0;
  glScissor(r.x0, s.height - r.y1, r.x1 - r.x0, r.y1 - r.y0);
}

}  // namespace

// Returns null with error set on failure. On success the context is left current on the calling
// thread and the caller owns the peer.
DemoPeer* demo_peer_create(const DemoScene& scene, std::string& error) {
  auto* p = new DemoPeer;
  p->scene = &scene;
  // The format and the 16 depth bits fit the 5-6-5 pixels and the recorded 16-bit clear depths.
  // The compatibility profile is needed for the fixed-function calls below.
  const int attribs[] = {OSMESA_FORMAT, OSMESA_RGB_565, OSMESA_DEPTH_BITS, 16, OSMESA_STENCIL_BITS, 0,
                         OSMESA_ACCUM_BITS, 0, OSMESA_PROFILE, OSMESA_COMPAT_PROFILE, 0};
  p->context = OSMesaCreateContextAttribs(attribs, nullptr);
  if (!p->context) {
    error = "OSMesaCreateContextAttribs failed";
    delete p;
    return nullptr;
  }
  p->pixels.assign(size_t(scene.width) * scene.height, 0);
  // Until this succeeds there is no current context to delete objects in, so the failure paths up
  // to here clean up by hand instead of calling demo_peer_destroy.
  if (!OSMesaMakeCurrent(p->context, p->pixels.data(), GL_UNSIGNED_SHORT_5_6_5, scene.width, scene.height)) {
    error = "OSMesaMakeCurrent failed";
    OSMesaDestroyContext(p->context);
    delete p;
    return nullptr;
  }
  // Row 0 of pixels is the top row of the picture.
  OSMesaPixelStore(OSMESA_Y_UP, 0);
  glViewport(0, 0, scene.width, scene.height);
  // Pixel x · w, pixel y · w, depth · w, w to clip space: x and y from the
  // pixel grid (rows downwards) to -1..1, depth 0..1 to -1..1.
  const GLfloat w = GLfloat(scene.width), h = GLfloat(scene.height);
  // Stored column by column, so the last four numbers are what w is multiplied by. At width 640
  // and w 1, x 320 gives 640 / 640 - 1 = 0, and y 0 gives 1, the top edge. w itself passes through
  // unchanged, which keeps the perspective interpolation.
  const GLfloat projection[16] = {2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 2, 0, -1, 1, -1, 1};
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_SCISSOR_TEST);
  // This and the blend function are set once for all draws; a frame only switches the tests on and
  // off. With GL_LESS, a fragment at equal depth is rejected.
  glDepthFunc(GL_LESS);
  // OpenGL's default would take the flat colour from a triangle's last vertex.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glFrontFace(GL_CCW);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The fog factor is given per vertex: with start 1 and end 0 the linear
  // fog of a coordinate is the coordinate itself.
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
  // The factor is (end - c) / (end - start) = (0 - c) / (0 - 1) = c. A coordinate of 1 leaves the
  // colour as it is and 0 gives the pure fog colour.
  glFogf(GL_FOG_START, 1.0f);
  glFogf(GL_FOG_END, 0.0f);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);

  for (const RecordedTexture& t : scene.textures) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Each texel is read as a 32-bit word with alpha in the top byte, then red, green and blue.
    // There are no mipmaps, and the default minifying filter would need them; demo_peer_frame sets
    // a filter without mipmaps before each textured draw.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1 << t.width_log2, 1 << t.height_log2, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, t.texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    p->textures.push_back(id);
  }
  // The picture the frame starts from, drawn as a screen-sized texture.
  glGenTextures(1, &p->start_texture);
  glBindTexture(GL_TEXTURE_2D, p->start_texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, scene.width, scene.height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
               scene.start.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  std::vector<RasterVertex> vertices;
  std::vector<uint32_t> indices;
  for (const RecordedDraw& d : scene.draws) {
    // Recorded for clears too, so that entry i belongs to draw i.
    p->first_index.push_back(indices.size());
    if (d.clear) continue;
    // A draw's indices count from its own first vertex. If the draws before it brought 4 vertices,
    // its index 2 becomes 6 in the common buffer.
    const uint32_t base = uint32_t(vertices.size());
    vertices.insert(vertices.end(), d.vertices.begin(), d.vertices.end());
    for (uint32_t i : d.indices) indices.push_back(base + i);
  }
  // The start picture's quad, last.
  p->first_index.push_back(indices.size());
  {
    const uint32_t base = uint32_t(vertices.size());
    // x, y, u, v per corner. The quad spans the pixel edges, so each pixel centre falls on the
    // centre of its own texel, and v 0 lies at the top like the first row of the start picture.
    const float corners[4][4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {w, h, 1, 1}, {0, h, 0, 1}};
    for (const auto& c : corners) {
      RasterVertex v;
      v.x = c[0], v.y = c[1], v.z = 0, v.w = 1, v.u = c[2], v.v = c[3];
      vertices.push_back(v);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
  }
  glGenBuffers(2, p->buffers);
  glBindBuffer(GL_ARRAY_BUFFER, p->buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(RasterVertex)), vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p->buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  bind_arrays();
  // OpenGL keeps an error until it is asked for, so this one check covers the calls since the
  // context was made.
  if (glGetError() != GL_NO_ERROR) {
    error = "OpenGL reported an error while setting the scene up";
    demo_peer_destroy(p);
    return nullptr;
  }
  return p;
}

// OpenGL calls go to the context that is current on the thread. demo_peer_frame does not select
// its own, so this must come first if another context has been made current since.
void demo_peer_bind(DemoPeer* p) {
  OSMesaMakeCurrent(p->context, p->pixels.data(), GL_UNSIGNED_SHORT_5_6_5, p->scene->width, p->scene->height);
}

// Replays the recorded draws in order over the start picture. State from the previous frame's last
// draw is still set on entry, so everything that could alter the copied picture is switched off
// first.
void demo_peer_frame(DemoPeer* p) {
  const DemoScene& s = *p->scene;
  // The start picture, copied in without tests.
  glScissor(0, 0, s.width, s.height);
  // With the test off, depth is not written either: the depth buffer keeps its contents until a
  // recorded clear.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_FOG);
  glDisable(GL_COLOR_SUM);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DITHER);
  glShadeModel(GL_FLAT);
  // Modulating with white leaves the texels unchanged. The colour is set anew in each frame
  // because drawing with the colour array leaves the current colour undefined.
  glColor4f(1, 1, 1, 1);
  glDisableClientState(GL_COLOR_ARRAY);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, p->start_texture);
  const size_t last = p->first_index.back();
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, reinterpret_cast<void*>(last * sizeof(uint32_t)));
  glEnableClientState(GL_COLOR_ARRAY);

  for (size_t i = 0; i < s.draws.size(); ++i) {
    const RecordedDraw& d = s.draws[i];
    if (d.clear) {
      // glClear obeys the scissor, so only the recorded rectangle is cleared.
      scissor(s, d.rect);
      GLbitfield bits = 0;
      if (d.clear_color) {
        const uint32_t rgb = raster_pixel_rgb(d.color);
        glClearColor(GLfloat((rgb >> 16) & 0xFF) / 255, GLfloat((rgb >> 8) & 0xFF) / 255, GLfloat(rgb & 0xFF) / 255, 1);
        bits |= GL_COLOR_BUFFER_BIT;
      }
      if (d.clear_depth) {
        glClearDepth(d.depth / 65535.0);
        // glClear also obeys the depth mask, which an earlier draw that only tests depth may have
        // left off.
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
      }
      if (bits) glClear(bits);
      continue;
    }
    const RasterState& st = d.state;
    scissor(s, st.clip);
    if (st.depth == RasterDepthMode::none) {
      glDisable(GL_DEPTH_TEST);
    } else {
      glEnable(GL_DEPTH_TEST);
      // For draws that test without writing, the mask keeps the stored depth as it was.
      glDepthMask(st.depth == RasterDepthMode::test_write ? GL_TRUE : GL_FALSE);
    }
    glShadeModel(st.gouraud ? GL_SMOOTH : GL_FLAT);
    if (d.texture >= 0) {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, p->textures[size_t(d.texture)]);
      // The filter belongs to the texture object, not to the draw, so it is set again each time:
      // two draws may use one texture with different filters.
      const GLint filter = st.filter == RasterFilter::linear ? GL_LINEAR : GL_NEAREST;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    } else {
      glDisable(GL_TEXTURE_2D);
    }
    if (st.alpha_test) {
      glEnable(GL_ALPHA_TEST);
      // A fragment whose alpha equals the reference passes. A reference of 128 becomes about
      // 0.502.
      glAlphaFunc(GL_GEQUAL, GLfloat(st.alpha_reference) / 255);
    } else {
      glDisable(GL_ALPHA_TEST);
    }
    if (st.blend) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    // Adds the secondary colour after texturing, so the highlights are not darkened by the
    // texture.
    if (st.specular) glEnable(GL_COLOR_SUM);
    else glDisable(GL_COLOR_SUM);
    if (st.fog) {
      const uint32_t c = st.fog_color;
      const GLfloat fog[4] = {GLfloat((c >> 16) & 0xFF) / 255, GLfloat((c >> 8) & 0xFF) / 255, GLfloat(c & 0xFF) / 255,
                              1};
      glFogfv(GL_FOG_COLOR, fog);
      glEnable(GL_FOG);
    } else {
      glDisable(GL_FOG);
    }
    if (st.dither) glEnable(GL_DITHER);
    else glDisable(GL_DITHER);
    if (st.cull == RasterCull::none) {
      glDisable(GL_CULL_FACE);
    } else {
      // With the rows of the picture top to bottom (OSMESA_Y_UP 0) the
      // windings are as on our screen: counter-clockwise is the front.
      glEnable(GL_CULL_FACE);
      // glCullFace names the side that is dropped, so culling counter-clockwise triangles means
      // dropping the front.
      glCullFace(st.cull == RasterCull::counter_clockwise ? GL_FRONT : GL_BACK);
    }
    glDrawElements(GL_TRIANGLES, GLsizei(d.indices.size()), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(p->first_index[i] * sizeof(uint32_t)));
  }
  // Waits until all drawing is done, so that the pixels are complete and the frame's whole cost
  // falls within this call.
  glFinish();
}

// Refers to the buffer the context draws into, so the next frame overwrites it; a caller that
// wants to keep a picture must copy it.
const std::vector<uint16_t>& demo_peer_pixels(DemoPeer* p) { return p->pixels; }

// Accepts null. The context is made current first, since the deletes act on the current one, and
// it is destroyed before the pixels it draws into are freed.
void demo_peer_destroy(DemoPeer* p) {
  if (!p) return;
  if (p->context) {
    demo_peer_bind(p);
    glDeleteBuffers(2, p->buffers);
    if (!p->textures.empty()) glDeleteTextures(GLsizei(p->textures.size()), p->textures.data());
    glDeleteTextures(1, &p->start_texture);
    OSMesaDestroyContext(p->context);
  }
  delete p;
}
