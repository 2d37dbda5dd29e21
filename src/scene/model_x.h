// DirectX model elements (type 13): the frame files model.x, model_002.x, ...,
// the "d3x." entries of the resource phase, the bounding-box text file, every
// model slot loaded through the scene library's .x loader with the load and
// texture callbacks, the texture-name cache with the alpha pictures, and the
// editor marker meshes.
// Depends on core (text values, files, element states, resource table), the
// packed files of stand-alone runs, the 2D layer's PCX decoding, platform/rm.
#pragma once
#include <cstdint>
#include <string>

#include "core/element_state.h"
#include "core/text_value.h"
#include "scene/scene_graph.h"  // ModelEntry, the "d3x." entry

struct RmAnimationSet;
struct RmContext;
struct RmFrame;
struct RmTexture;

// The kit's model when an element's file does not exist (below the base folder).
constexpr const char kModelDefaultFile[] = "xvisuals/default_.x";
// Stand-alone runs unscramble each model file into this file, in the folder
// of the extraction file.
constexpr const char kModelExtractedFile[] = "tempx.x";

// --- Frame files, entries and the resource phase ---------------------------------

// Frame n >= 2 of a model file: the name without its last two characters
// (".x") + "_" + n in three digits + ".x" ("model.x" -> "model_002.x");
// frame 1 is the file itself. Result in R.
TextValue& model_frame_name(const TextValue& file, int32_t frame);
// The bounding-box file: the name with its last character replaced by "txt"
// ("model.x" -> "model.txt"). Result in R.
TextValue& model_box_name(const TextValue& file);
// The element's model file: field 2 of its record when that file exists,
// otherwise the kit's default model. Result in R.
TextValue& model_element_file(int32_t element);

// The "d3x." entry of a slot, or nullptr when the slot is outside the table or
// holds another kind.
ModelEntry* model_entry(int32_t slot);

// Fills slot with a fresh "d3x." entry for frame `frame` of file: tag,
// element, frame, animation -1, speed, time and range 0. False (the entry
// untouched) when that frame's file does not exist or the slot is outside the
// table.
bool model_fill_entry(const TextValue& file, int32_t slot, int32_t element, int32_t frame);

// The resource phase's builder for a model element: entries for frames 1, 2,
// ... from first_slot while the numbered files exist (only frame 1 in the
// editor scene), within the table. A missing file is replaced by the kit's
// default model; frame 1 always gets its entry, so the element's first
// resource is its own even when the default is missing too (that frame then
// loads nothing). Returns the number of entries made: the frame count.
int32_t load_model_resources(const TextValue& aspect, int32_t first_slot, int32_t element, bool editor_scene);

// Reads the bounding-box file of the element's model into its box (words 60
// to 80: maximum x, y, z, minimum x, y, z in thousandths): lines 2 to 7 of the
// file are maximum x, minimum x, maximum y, minimum y, maximum z, minimum z
// as decimals. Without the file the box is 10 / -10 on every axis.
void model_box_read(int32_t element);

// --- Loading the models at scene set-up ---------------------------------------------

// What the scene set-up hands to the model loader.
struct ModelScene {
  RmContext* rm = nullptr;
  // The slot frame of a slot, made as a child of the main scene on first use.
  RmFrame* (*slot_frame)(int32_t slot) = nullptr;
  // Stores an animation set (taking a reference of its own) as the next
  // animation number and returns it; -1 when no more sets can be stored.
  int32_t (*animation_set_add)(RmAnimationSet* set) = nullptr;
};

// Loads every "d3x." slot below slot_count in slot order (after the visuals,
// before the flat shapes). The texture-name cache is emptied first; the
// library's search path is empty afterwards.
void model_load_all(const ModelScene& scene, int32_t slot_count);
// Loads one "d3x." slot: the element's box from its bounding-box file, then
// the frame's file (unscrambled into "tempx.x" while resources are packed)
// with the file's folder as the search path for its textures. Each top-level
// frame becomes a child of the slot frame, each lone mesh is carried by a new
// child frame, and both widen the element's box by their box in thousandths;
// each animation set gets the next animation number, which the entry keeps
// with speed 1000 (the last set of the file wins). False when the slot is not
// a model entry, has no slot frame or its file could not be read.
bool model_load_slot(const ModelScene& scene, int32_t slot);

// --- The texture-name cache -----------------------------------------------------------

// Releases the cached textures and empties the cache (scene set-up and teardown).
void model_textures_reset();
int32_t model_texture_count();
// The texture callback of model loads: the texture first loaded for the same
// name, else the file found on the search path (unscrambled into the
// extraction file while resources are packed) with its alpha picture applied,
// then cached. The cache holds the reference; nullptr when the file cannot be
// loaded (the faces stay untextured) or the cache is full.
RmTexture* model_texture(RmContext* rm, const std::string& name);
// The alpha picture of a texture named name: the same name with its last four
// characters replaced by ".pcx", on the search path. When it exists, is as
// wide and as high as the texture's picture and both sides are powers of two,
// its colour indexes become the alpha of every pixel: a texture of 32 bits
// per pixel gets them in its own pixels; a palettised one of 4 or 8 bits is
// replaced by a new 32-bit texture of its colours (the texture handed in is
// released, the new one returned). A texture read from a 16- or 24-bit file
// (source_bits), or anything else, is returned unchanged.
RmTexture* texture_alpha_apply(RmContext* rm, RmTexture* texture, const std::string& name, int32_t source_bits);

// --- Editor markers -------------------------------------------------------------------

// The virtual editor's markers "bndbox.x", "radius.x" and "cross.x" from the
// data folder: each a frame under the main scene carrying its mesh in white,
// unlit and flat. frames[k] receives the frame (one reference for the caller).
void editor_markers_load(RmContext* rm, RmFrame* main_scene, RmFrame* frames[3]);
