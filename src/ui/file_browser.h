// The two modal file choosers of the editors: the picture browser (nine
// thumbnails a page, paging, erasing) and the list browser (a scrolling list
// with a parent button and drive buttons), and the erase rule for a file and
// its numbered companions. Previews that the scene layer draws are reached
// through a hook table that the engine's start-up fills.
// Depends on the canvas, the widgets, fonts, core files and input.
#pragma once
#include <cstdint>

#include "core/text_value.h"

// Both choosers are modal and return their result in the engine's result text
// (text_values.result): folder + chosen name, or an empty text when the user
// cancelled.
//
// kind selects the files listed and the preview of each cell:
//   -1, 2, 5, 6, 7, 8  "*.pcx", the picture with its size and frame count
//   0                  "*.03d", the camera drawn small
//   1, 3               "*.a3d", no preview;  4 "*.d3d", no preview
//   11                 "*.v3d", the visual's wireframe
//   -4 and 12          "*.3ds", the model's wireframe
//   -2, -3, -5, -6     "*.prj", "*.ele", "*.brn", "*.chn", the first lines
//   -7                 "*.bmp", the picture scaled into the cell
//   any other kind     "*.*", no preview
TextValue& picture_browser(const TextValue& path, int32_t kind, const TextValue& title);
TextValue& list_browser(const TextValue& path, const TextValue& filter);
// Deletes a file and its numbered companions (animation frames name.002..,
// a project's .col).
void erase_file_set(const TextValue& path);

// The previews the scene layer draws, each into the canvas rectangle
// (x1, y1)-(x2, y2). A hook left empty leaves its cells showing "Wait...".
struct FileBrowserPreviews {
  // A .03d camera: its viewport on a small screen.
  void (*camera)(const TextValue& file, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = nullptr;
  // A .3ds model, or (visual) a .v3d visual, as a top-view wireframe.
  int32_t (*model)(const TextValue& file, bool visual, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = nullptr;
  // Reads a BMP as indices of the UI palette (1 x 1 when unreadable);
  // returns width x height.
  int32_t (*bmp)(const TextValue& file, uint8_t* destination, uint32_t capacity, int32_t& width,
                 int32_t& height) = nullptr;
};
extern FileBrowserPreviews file_browser_previews;

// Where the list browser's drive buttons lead on this system: C the root of
// the file system, D the user's home folder, E the kit folder (the base
// folder). Any other letter gives an empty text ("Device not ready!").
TextValue& drive_folder(uint8_t letter);
