// Helpers shared by the visual sources: kit file names, path expansion, the
// numbered files the .v3d routines use, and the walk over a frame's lines.
// Depends on scene/visual.h only.
#pragma once
#include <cstdint>

#include "scene/visual.h"

// File numbers of the .v3d routines (0, 1 and 7 belong to others).
constexpr int kVisualReadFile = 5;
constexpr int kVisualWriteFile = 6;

// dst := base folder + relative.
void kit_file(TextValue& dst, const char* relative);
// dst := file when it exists, else the kit's "visuals/default_.v3d".
void visual_or_default(const TextValue& file, TextValue& dst);
// "\" becomes "/" and "./" the base folder, in place.
void expand_visual_paths(TextValue& line);
// The frame number of a line (its field 1).
int32_t line_frame_number(const TextValue& line);

// What a walk over the lines of a .v3d found.
struct VisualScan {
  int32_t frame_count = 0;  // groups of lines with the same frame number above 0
  int32_t largest = 0;      // largest frame number
  int32_t parts = 0;        // lines of the frame asked for
  bool found = false;       // the part asked for was found (its line in the caller's text)
};
// Reads the lines of file up to the first empty one (at most 512). With
// frame >= 1 and part >= 1, the part-th line of that frame is copied to
// *line; with stop_at_part the walk ends there (the counts then cover only
// the lines read).
VisualScan visual_scan(const TextValue& file, int32_t frame, int32_t part, TextValue* line, bool stop_at_part);

// Reads the models of the parts of frame `frame` of a .v3d (already replaced
// by the default when missing) as integer triangles into the picture buffer,
// one part after the other, and hands each to fn; part_filter 0 takes all
// parts, n >= 1 only part n. Part names are mapped while resources are
// packed; unusable models become the kit's default model. Returns false when
// the preview flag refused a model (the walk ends there) or fn asked to stop.
using PartModelFn = bool (*)(const IntegerTriangle* triangles, int32_t count, void* context);
bool for_each_part_model(const TextValue& file, int32_t frame, int32_t part_filter, PartModelFn fn, void* context);
