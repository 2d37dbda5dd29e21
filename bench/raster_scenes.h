// The reference scenes of the rasteriser benchmark: a grid of quads in front
// of an orthographic camera, in four modes and two sizes, drawn by our
// rasteriser and by the peer. Depends on platform/raster.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/raster/raster.h"

constexpr int kSceneWidth = 640;
constexpr int kSceneHeight = 480;

enum class SceneMode { gouraud, tex, fog, blend };

struct SceneKind {
  int nx, ny;
  SceneMode mode;
  std::string name() const;
};

// The grid in eye space: positions (screen x, screen y, eye z < 0), colours,
// texture coordinates, and the two triangles of every quad, row-major.
struct SceneGeometry {
  SceneKind kind;
  std::vector<float> position;  // 3 per vertex
  std::vector<float> color;     // 4 per vertex
  std::vector<float> texcoord;  // 2 per vertex
  std::vector<uint32_t> indices;
  int vertex_count() const { return int(position.size() / 3); }
  int triangle_count() const { return int(indices.size() / 3); }
};

SceneGeometry scene_geometry(const SceneKind& kind);
// The 256 × 256 texture as 16-bit pixels, rows top to bottom.
std::vector<uint16_t> scene_texture_565();

// Our side: the texture in the rasteriser's form and the per-frame work
// (the vertex stage that the scene library would run, the clear, the draw).
struct GlimmerScene {
  SceneGeometry geometry;
  std::vector<uint32_t> texels;
  RasterTexture texture;
  std::vector<RasterVertex> vertices;  // filled every frame from the eye-space grid
  std::vector<uint16_t> color, depth;
};
void glimmer_scene_init(GlimmerScene& scene, const SceneKind& kind);
void glimmer_scene_frame(GlimmerScene& scene);

// The peer: Mesa's llvmpipe through OSMesa, rendering into a 16-bit buffer.
struct PeerScene;
PeerScene* peer_scene_create(const SceneKind& kind, std::string& error);
// Makes the scene's context current; frames draw into the current context.
void peer_scene_bind(PeerScene* scene);
void peer_scene_frame(PeerScene* scene);
// What OpenGL names as its renderer (llvmpipe and the vector width).
std::string peer_scene_renderer(PeerScene* scene);
// The last frame, rows top to bottom.
const std::vector<uint16_t>& peer_scene_pixels(PeerScene* scene);
void peer_scene_destroy(PeerScene* scene);
