// The run's retained-mode scene: set-up from the resource table and the
// element records, the per-frame update, the render pass into the display's
// back buffer, and the teardown. Depends on core (records, resource table,
// configuration, math tables), the scene settings, platform/rm and the
// display, the visuals' mesh building, sounds and the 2D overlay; the element
// routines and splines are reached through scene_hooks.
//
// Order of use in a run: scene_setup() once after the resources are loaded
// and the element states are filled; render_pass() for every picture drawn
// (it calls scene_frame_update() itself); scene_teardown() once at the end.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/element_state.h"
#include "core/resource_table.h"
#include "core/text_value.h"

struct RmAnimation;
struct RmAnimationSet;
struct RmContext;
struct RmDevice;
struct RmFrame;
struct RmLight;
struct RmMesh;
struct RmTexture;
struct RmViewport;

// --- Resource entries read here ----------------------------------------------

// A .x model frame (tag "d3x."): the model loader fills it; the per-frame
// update drives the animation time and the h_animation instructions change it.
struct ModelEntry {
  char tag[4];          //  0 "d3x."
  int32_t element;      //  4 element index
  int32_t frame;        //  8 frame number, from 1
  int32_t animation;    // 12 animation number of the file's animation set, -1 for none
  int32_t speed;        // 16 thousandths of animation time per rendered frame
  int32_t time;         // 20 current animation time, thousandths
  int32_t range_start;  // 24 thousandths; equal ends: the time is not wrapped
  int32_t range_end;    // 28
  uint8_t unused[32];
};
static_assert(sizeof(ModelEntry) == kResourceEntrySize);
static_assert(offsetof(ModelEntry, animation) == 12);
static_assert(offsetof(ModelEntry, speed) == 16);
static_assert(offsetof(ModelEntry, time) == 20);
static_assert(offsetof(ModelEntry, range_start) == 24);
static_assert(offsetof(ModelEntry, range_end) == 28);

// --- The scene objects of a run ------------------------------------------------

constexpr int kTextureCacheEntries = 1024;
constexpr int kSplineAnimations = 50;

// The textures loaded by file name (visuals and hood), in load order.
struct TextureCacheEntry {
  TextValue name;
  RmTexture* texture;  // null when neither the file nor the fallback loaded
};

// Every pointer holds one reference and is null when absent; each table is
// indexed by resource slot (0..4095). The teardown releases them all.
struct SceneGraph {
  // Host-level objects: they outlive a run (released by scene_device_release).
  RmContext* rm;
  RmDevice* device;

  RmFrame* background_scene;
  RmFrame* main_scene;
  RmFrame* flat_scene;
  RmAnimation* transform_animation;
  // The 3D background: halves "a" and "b" under the background scene.
  RmFrame* hood_frames[2];
  RmMesh* hood_meshes[2];
  // The virtual editor's markers: bounding box, radius, cross.
  RmFrame* marker_frames[3];

  RmFrame* slot_frames[kResourceEntries];
  RmViewport* slot_viewports[kResourceEntries];  // cameras
  RmTexture* slot_textures[kResourceEntries];    // flat shapes
  RmLight* slot_lights[kResourceEntries];        // lights
  // Each light shines in the flat scene too, from a frame there that follows
  // the light's slot frame (a scene is lit only by lights inside it, and
  // translucent visuals are drawn in the flat scene).
  RmFrame* light_twins[kResourceEntries];
  // The animation sets of .x models, by animation number.
  RmAnimationSet* animation_sets[kResourceEntries];
  int32_t animation_set_count;

  TextureCacheEntry texture_cache[kTextureCacheEntries];
  int32_t texture_cache_count;

  bool built;  // between scene_setup and scene_teardown
};
extern SceneGraph scene_graph;

// ---- The run's scene objects ------------------------------------------------
//
// The retained-mode objects the set-up keeps per resource slot, as the
// appearance and picking instructions reach them. The set-up hands them over
// once the scene is built and takes them back (nullptr) before it releases
// them.
struct ElementScene {
  RmFrame* main_scene = nullptr;
  // kResourceEntries entries each, indexed by slot; empty entries are null.
  RmFrame** slot_frames = nullptr;        // the frame carrying each slot's transform
  RmLight** slot_lights = nullptr;        // the light of each "d3l." slot
  RmViewport** slot_viewports = nullptr;  // the viewport of each "d30." slot
  // The two mesh builders of the 3D background hood (null when not built).
  RmMesh* hood_meshes[2] = {nullptr, nullptr};
  // The object phase's box table: per element index the unscaled bounding
  // box (maximum x, y, z, minimum x, y, z), the radius and the maximum radius.
  // Null: scale_set and flat_scale_set change the scale words only.
  const int32_t (*unscaled_boxes)[8] = nullptr;
};

// ---- Hooks: what the layers above plug into the set-up and teardown ----------
//
// Filled once by the engine's wiring; an empty slot skips its step.
struct SceneHooks {
  // The element routines receive the built scene's objects at the end of the
  // set-up and let go of them (null) first in the teardown.
  void (*element_scene_set)(const ElementScene* scene);
  // The splines make their 50 animations under the main scene at the end of
  // the set-up (before the hand-over), and release their frames and
  // animations in the teardown, right after the element routines let go.
  void (*splines_create)(RmFrame* main_scene);
  void (*splines_release)();
  // The render pass: the run loop's debug line, drawn after the overlay when
  // set (the run and the virtual editor set it around their loops).
  void (*render_debug_line)();
};
extern SceneHooks scene_hooks;

// --- Lifecycle ---------------------------------------------------------------

struct SceneSetupOptions {
  bool editor_scene = false;  // the virtual editor: its three marker frames
  // The object phase's box table (unscaled box, radius, maximum radius per
  // element), handed to the scale instructions; null keeps them to the words.
  const int32_t (*unscaled_boxes)[8] = nullptr;
};

// Builds the scene for slots 0 .. resource_table.count - 1 and elements 0 ..
// elements.last, in this order: texture cache emptied; device dithering,
// texture filtering and render mode from the quality word; background, main
// and flat scenes with their sort modes, fog and background colour; the
// transform animation; the hood and the editor markers; visuals, .x models,
// flat shapes, lights and cameras; the sound buffers; the 50 spline
// animations. The device (sized to the display) is made on first use. A
// scene still standing is torn down first. Finally the element-state
// routines receive the slot frames, lights, viewports and hood meshes.
void scene_setup(const SceneSetupOptions& options = {});

// The per-frame update: frame pictures while the run is active; background
// and camera rectangles filled on the back buffer; every slot frame hidden,
// then each active element's current slot placed (position, integer
// orientation or the transform animation for scaled visuals and models, the
// flat shapes' size) and shown; .x animation times advanced; sounds placed.
void scene_frame_update();

// The render pass: nothing while the run is not active (window minimised); a
// lost display is restored and its frame pictures marked for redraw; the
// per-frame update; for every active camera its viewport's depth cleared, the
// hood (when shown), the main scene and the flat scene rendered into the
// back buffer; the 2D overlay; the debug line; the flip unless suppressed;
// the sound commit.
void render_pass(bool flip = true);

// Releases the run's scene objects in this order: spline frames and
// animations, the transform animation, the sounds, the slot buffers, lights,
// slot and cached textures, slot frames, marker frames, the flat scene, the
// main scene, the hood, the background scene, the camera viewports. Every
// pointer is cleared. Harmless without a scene.
void scene_teardown();

// Drops the library object and the device (the end of the engine, tests).
void scene_device_release();

// --- What the instructions and the other builders use -----------------------

// The hood is drawn (and camera rectangles are not filled) when NORMAL
// DISPLAY and 3D BACKGROUND are set and the hood was built.
bool scene_hood_shown();
// The scene settings' fog start and end (engine units / 512) on the main and
// flat scenes.
void scene_fog_apply();
// The scene settings' background colour as fog colour and background of all
// three scenes.
void scene_background_apply();

// The texture of a file name from the texture cache: an earlier load of the
// same name, else the file (mapped while resources are packed), else the
// kit's "images/default_.bmp". The cache keeps the reference.
RmTexture* scene_texture_lookup(const TextValue& name);

// For the .x model loader: the slot frame of a slot, made under the main
// scene on first use (null outside the table or without a scene); and the
// next animation number for a model's animation set (the scene takes a
// reference), -1 when the table is full.
RmFrame* scene_model_frame(int32_t slot);
int32_t scene_animation_set_add(RmAnimationSet* set);

// The integer orientation of an element: direction and up in 16.16 fixed
// point, from (0, 0, 1) and (0, 1, 0) turned by the child rotation when flag
// bit 3 is set, then by the rotation; each rotation turns about X, then Z,
// then Y through the sine table.
void element_orientation(const ElementState& e, int32_t direction[3], int32_t up[3]);
