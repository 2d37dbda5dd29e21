// The small editor tools, each a modal task drawn on the editor canvas: the
// scancode viewer, the animation renamer, the recorded-track saver, the
// collision-channel editor and the project browser with its resource kits,
// and the new-project task built on the browser's kits.
// Depends on ui (canvas, widgets), scene (fonts, previews), simulation
// (channel colours), project (records, settings, project files) and core.
#pragma once
#include <cstdint>
#include <string>

#include "core/text_value.h"

struct DispatcherTasks;

// Shows the set-1 scancode of every key typed until Escape (run mode 10).
void scancode_viewer();

// The menu of the two animation tools (run mode 9). Started on a flat shape
// or sprite (the current element), the file list opens at its picture.
void animation_renamer();
// Renames a picture animation (name.pcx, name.002, ...) chosen in the list
// browser. Every file is copied and checked before its source is removed;
// the first failure stops the rename with a message, and files not yet
// reached stay as they were.
void rename_animation();
// Turns a picture list (name001.pcx, name002.pcx, ...) into an animation
// (name.pcx, name.002, ...), with the same care. Before anything moves, a
// target frame that exists while the target animation does not (so nobody
// was asked) stops both tools with a message.
void list_to_animation();

// Saves the recording of the last test run (base folder +
// "data/currtrck.i3d") under a new name beside the track path.
void save_recorded_track();

// The collision-channel editor over the open project's collision table
// (run mode 2; the dispatcher saves the project afterwards).
void collision_editor();
// Copies byte 256 i + j into byte 256 j + i for every i < j and clears the
// diagonal.
void collision_table_symmetric();
// The cell geometry of the channel table for e elements.
struct CollisionGrid {
  int32_t count;   // e: last element index + 1
  int32_t height;  // f: 480 / e
  int32_t width;   // g: 640 / e
  int32_t top;     // (480 - e f) / 2
  int32_t left;    // (640 - e g) / 2
};
CollisionGrid collision_grid(int32_t elements);
// Space in the collision editor: the trace point mirrored across the
// diagonal of the table.
void collision_trace_mirror(const CollisionGrid& grid, int32_t& x, int32_t& y);

// The project browser: the projects of the resource kits under base folder
// + "projects/", a page of 30 at a time. Returns the full path of the
// chosen project, or an empty text (in R).
TextValue& project_browser();
// The resource kits (sub-folders of base folder + "projects/") in list
// array entries 1..n as their folder names; returns n.
int32_t resource_kits_list();
// The description of a project file: the texts after the first ";" of its
// leading comment lines, each trimmed and followed by one blank (in R).
TextValue& project_description(const TextValue& path);
// The first line of folder + "descrptn.txt", or "Resource description not
// found!" (in R).
TextValue& resource_kit_description(const TextValue& folder);
// Makes the resource kit base folder + "projects/" + name + "/" holding the
// open project as name + ".prj" (with its collision file), the other files
// of the source project's folder copied beside it and the records' paths
// into that folder moved to the new one. Refuses, with a message, a name
// that is not a plain name of letters and digits or a kit that exists.
// Returns 1 when the project was made.
int32_t new_project(const TextValue& name, const TextValue& source);
// Run mode 19: the project browser, for the front-end. The chosen path (an
// empty line when cancelled) goes to base folder + "temp/project.txt" and
// kelpo.ini keeps the kit and page shown last.
void project_browser_task();
// Run mode 18: new_project with the name on runmode.ini line 6 and the
// project of line 1 as its source; kelpo.ini remembers the new kit.
void new_project_task();

// The display and sound quality settings (run mode 11) over core's quality
// word: an option menu of its ten fields until it is closed.
void quality_settings_tool();
// The menu text of a quality word: the device, the seven display toggles,
// the sound and the mixing quality, joined with "|".
std::string quality_menu_text(uint32_t word);
// The word after menu entry choice (1 to 10) was picked: 1 steps the device
// through 0 to 2, 2 to 8 invert that bit, 9 and 10 step the two-bit sound
// and mixing fields. Other choices leave the word.
uint32_t quality_menu_step(uint32_t word, int32_t choice);

// The scene settings (run mode 12) over the open project's scene settings:
// clipping, fog distances, fog colour, 3D background and its hood.
void scene_settings_tool();
// Lets the user pick a colour (0xFFRRGGBB) on the display's back buffer from
// the 3D background picture (or a spectrum without one) until Escape; the
// result is the picked display pixel's colour, so it comes back in the
// display's own precision.
uint32_t fog_colour_picker(uint32_t colour);
// Edits the hood kind (F1/F2) and the hood's top and bottom rows (mouse)
// over the hood sketch, until Escape.
void hood_editor();
// The hood editor's picture of a hood kind (0 to 4) on the canvas.
void draw_hood_sketch(int32_t kind);
// A button held at screen row: the nearer hood line moves there (the top one
// on ties), never crossing the other.
void hood_lines_drag(int32_t& top, int32_t& bottom, int32_t row);

// Run mode 14: the display rectangle (x1, y1, x2, y2) of the current
// element, over the frame elements' pictures.
void display_area_setup(int32_t area[4]);
// Every frame element's picture over the whole canvas, later ones on top.
void draw_frame_elements();
// Drags the rectangle's corners with the mouse until Escape.
void display_area_tool(int32_t area[4]);
// The pointer at p (pointer + (1, 1)) moves the corner nearer to it, snapped
// to 8-pixel cells.
void display_area_drag(int32_t area[4], int32_t px, int32_t py);

// The virtual editor (run mode 3): the project's scene built as for a test
// run with the brains' editor lines compiled, the current element placed,
// turned and scaled with the mouse in the camera's view (F5) or the top,
// back and right views (F6-F8), and at Esc the runtime state written back
// into the records (the dispatcher then saves the project). A project
// without a camera element is refused with a message.
void virtual_editor();
// Writes the runtime state of every element back into its record: position,
// rotation, velocity and spin converted to the record's units with three
// decimals, fields 29 and 31 and every field of sprites and counters as
// plain integers, the scales with three decimals.
void write_back_elements();
// The visual editor (run mode 7): a visual chosen in the picture browser is
// edited in a copy (data folder + "temp.tmp"): frames and parts walked
// through, every field of a part set from the field panel, the texture
// projections lined up with the mouse, and the copy saved as base folder +
// "visuals/myvisual/" + name + ".v3d". The chosen file is never written.
void visual_editor();
// The window wireframe lines are clipped to (the editor sets (0, 0)-(639,
// 269)).
void visual_editor_clip_window(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Cohen-Sutherland clipping of a segment to the clip window; false when no
// part of it is inside.
bool clip_line(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);
// The edges of every polygon of resource slot 0 seen from view (0 BACK,
// 1 RIGHT, 2 FRONT, 3 LEFT, 4 TOP, 5 BOTTOM), at (cx, cy) with a scale of
// 2^20 per thousandth, clipped to the clip window.
void view_wireframe(int32_t view, int32_t cx, int32_t cy, int32_t scale, int32_t colour);

// The colour of pixel (x, y) of a 640 x 480 screen of display pixels: the
// pixel and its red, green and blue bytes as the pixel format reads them
// (all 0 outside the screen).
struct ColourPick {
  uint16_t pixel = 0;
  int32_t red = 0, green = 0, blue = 0;
};
ColourPick colour_pick(const uint16_t* screen, int32_t x, int32_t y);

// The explosion generator (run mode 8): the model of a visual's first part
// split into double-sided triangles, launched with the ranges of the script
// in data folder + "current.exp" (edited first in the text editor), one .3ds
// file per frame beside the model, and the visual rewritten to list them.
void explosion_generator();
// The parameters of an explosion script, lines "name=min/max".
enum ExplosionParameter : int {
  kExplodeVelocity,    // launch speed, thousandths of a model unit per frame
  kExplodeAirDensity,  // stored as the damping divisor 50000 - value
  kExplodeSpin,        // 1/512 degree per frame, three axes
  kExplodeDummy,
  kExplodeGravity,     // added to the upward speed every frame
  kExplodeXAngle,      // launch tilt towards depth, degrees
  kExplodeZAngle,      // launch tilt sideways, degrees
  kExplodeFrames,      // first and last frame number
  kExplosionParameters
};
struct ExplosionScript {
  int32_t min[kExplosionParameters] = {};
  int32_t max[kExplosionParameters] = {};
  // The line (from 1) each parameter was taken from, 0 when none named it.
  int32_t line[kExplosionParameters] = {};
};
// Reads the ranges: a line belongs to a parameter when its text before the
// first "=", in lower case, is the parameter's name (the last such line
// wins); min is the text before the first "/" of the rest, max the text
// after it.
ExplosionScript read_explosion_script(const TextValue& path);
// The message for a range that the generator cannot use, naming its line, or
// an empty text.
std::string explosion_script_error(const ExplosionScript& script);
// Writes the frame files of the model (its path without ".3ds" + the frame
// number in three digits + ".3ds"). Returns the triangle count, -1 (no
// file written) for a file that is not a usable .3ds model or is too large,
// or -2 when a frame file could not be written (the frames after it are not
// written; each file on disk holds its old frame or the new one whole).
int32_t explode_model(const TextValue& model, const ExplosionScript& script);

// Run mode 20, kit config's window: the display mode, window or full screen
// and the quality word in one menu; writes dsplmode.dat and
// temp/display.txt ("window" or "fullscreen").
void display_configuration_task();
// The next 16-bit display mode code offered in mask after code (640 x 480,
// 800 x 600, 1024 x 768 in turn).
int32_t display_configuration_next_mode(int32_t code, uint32_t mask);

// The tools' slots of the dispatcher's task table.
void tools_tasks_fill(DispatcherTasks& tasks);
