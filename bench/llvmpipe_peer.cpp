// The peer of the rasteriser benchmark: the same grid drawn by Mesa's
// llvmpipe through OSMesa, fixed-function OpenGL, one glDrawElements per frame
// from static buffers. Depends on OSMesa and GL.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include "raster_scenes.h"

// Draws a grid scene with OSMesa into a 16-bit image in memory. Creation does the one-time work of
// making the context, setting the state and filling the buffers, so that a frame only clears,
// draws and waits. OpenGL calls act on the current context, so with several scenes alive
// peer_scene_bind must come before a scene's frames; the renderer query and the destruction bind
// for themselves. The caller owns the created scene and ends it with peer_scene_destroy.
struct PeerScene {
  OSMesaContext context = nullptr;
  bool depth_writes = true;
  // OSMesa renders straight into this memory, so it must keep its size and address while the
  // context is in use.
  std::vector<uint16_t> pixels;
  // In order: positions, colours, texture coordinates, indices. The third gets no data in gouraud
  // mode.
  GLuint buffers[4] = {};
  GLuint texture = 0;
  GLsizei index_count = 0;
};

PeerScene* peer_scene_create(const SceneKind& kind, std::string& error) {
  auto* s = new PeerScene;
  // Name and value pairs ended by 0. The compatibility profile is needed for fixed-function calls
  // such as glMatrixMode.
  const int attribs[] = {OSMESA_FORMAT, OSMESA_RGB_565, OSMESA_DEPTH_BITS, 16, OSMESA_STENCIL_BITS, 0,
                         OSMESA_ACCUM_BITS, 0, OSMESA_PROFILE, OSMESA_COMPAT_PROFILE, 0};
  s->context = OSMesaCreateContextAttribs(attribs, nullptr);
  if (!s->context) {
    error = "OSMesaCreateContextAttribs failed";
    delete s;
    return nullptr;
  }
  s->pixels.assign(size_t(kSceneWidth) * kSceneHeight, 0);
  if (!OSMesaMakeCurrent(s->context, s->pixels.data(), GL_UNSIGNED_SHORT_5_6_5, kSceneWidth, kSceneHeight)) {
    error = "OSMesaMakeCurrent failed";
    OSMesaDestroyContext(s->context);
    delete s;
    return nullptr;
  }
  OSMesaPixelStore(OSMESA_Y_UP, 0);  // rows top to bottom, as ours

  const SceneGeometry g = scene_geometry(kind);
  glViewport(0, 0, kSceneWidth, kSceneHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom 480 and top 0 make y grow downwards. Near 1 and far 9 keep z from -1 to -9, since the
  // view looks along negative z.
  glOrtho(0, 640, 480, 0, 1, 9);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0.25f, 1);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  // Dithering is on by default and would alter the 565 values by pixel position.
  glDisable(GL_DITHER);
  glShadeModel(GL_SMOOTH);

  glGenBuffers(4, s->buffers);
  glBindBuffer(GL_ARRAY_BUFFER, s->buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.position.size() * sizeof(float)), g.position.data(), GL_STATIC_DRAW);
  // With a buffer bound, the pointer is an offset into it, and the call records that binding; so
  // each glBindBuffer must precede its pointer call.
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, s->buffers[1]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.color.size() * sizeof(float)), g.color.data(), GL_STATIC_DRAW);
  glColorPointer(4, GL_FLOAT, 0, nullptr);
  glEnableClientState(GL_COLOR_ARRAY);
  if (kind.mode != SceneMode::gouraud) {
    glBindBuffer(GL_ARRAY_BUFFER, s->buffers[2]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.texcoord.size() * sizeof(float)), g.texcoord.data(), GL_STATIC_DRAW);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const std::vector<uint16_t> texels = scene_texture_565();
    glGenTextures(1, &s->texture);
    glBindTexture(GL_TEXTURE_2D, s->texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texels.data());
    // The default minifying filter needs mipmaps; with only level 0 loaded the texture would be
    // incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
  }
  // The blend scene is textured and fogged as well.
  if (kind.mode == SceneMode::fog || kind.mode == SceneMode::blend) {
    const GLfloat fog_color[] = {0.5f, 0.5f, 0.6f, 1.0f};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // Linear fog keeps (8 - d) / 6 of the fragment's colour: all at distance 2, half at 5, none
    // from 8 on.
    glFogf(GL_FOG_START, 2.0f);
    glFogf(GL_FOG_END, 8.0f);
    glFogfv(GL_FOG_COLOR, fog_color);
  }
  if (kind.mode == SceneMode::blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s->buffers[3]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices.size() * sizeof(uint32_t)), g.indices.data(),
               GL_STATIC_DRAW);
  s->index_count = GLsizei(g.indices.size());
  // Without depth writes, overlapping triangles of the blend scene do not hide each other and all
  // contribute.
  s->depth_writes = kind.mode != SceneMode::blend;
  // OpenGL holds an error until it is read, so one check covers the whole setup.
  if (glGetError() != GL_NO_ERROR) {
    error = "OpenGL reported an error while setting the scene up";
    peer_scene_destroy(s);
    return nullptr;
  }
  return s;
}

void peer_scene_bind(PeerScene* s) {
  OSMesaMakeCurrent(s->context, s->pixels.data(), GL_UNSIGNED_SHORT_5_6_5, kSceneWidth, kSceneHeight);
}

void peer_scene_frame(PeerScene* s) {
  // The depth mask also holds for glClear: the blend scene lifts it for the clear.
  if (!s->depth_writes) glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!s->depth_writes) glDepthMask(GL_FALSE);
  glDrawElements(GL_TRIANGLES, s->index_count, GL_UNSIGNED_INT, nullptr);
  // Waits for the drawing to end, so that the frame time includes it and the pixels are complete.
  glFinish();
}

std::string peer_scene_renderer(PeerScene* s) {
  peer_scene_bind(s);
  const GLubyte* r = glGetString(GL_RENDERER);
  return r ? reinterpret_cast<const char*>(r) : "";
}

// The reference lasts until the scene is destroyed, and the next frame overwrites its contents.
const std::vector<uint16_t>& peer_scene_pixels(PeerScene* s) { return s->pixels; }

void peer_scene_destroy(PeerScene* s) {
  if (!s) return;
  if (s->context) {
    // Deletion acts on the current context, which may belong to another scene.
    OSMesaMakeCurrent(s->context, s->pixels.data(), GL_UNSIGNED_SHORT_5_6_5, kSceneWidth, kSceneHeight);
    glDeleteBuffers(4, s->buffers);
    if (s->texture) glDeleteTextures(1, &s->texture);
    OSMesaDestroyContext(s->context);
  }
  delete s;
}
