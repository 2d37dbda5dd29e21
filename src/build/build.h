// The self-executable builder (run mode 6) and the stand-alone multi-project
// player (the engine started without runmode.ini): the projects list, the
// flattened names of packed resources, the assembly of the stand-alone folder
// with its copy of the engine, and the player's loop over the sub-projects.
// Depends on core, ui, scene, brain and project.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text_value.h"

struct DispatcherTasks;

// ---- Projects list -------------------------------------------------------------

// The list lives in entries 0..499 of the list array: entry i is sub-project
// i + 1, a "|" record of loading picture, completion picture, project file,
// switch ("1" builds it) and a fifth field passed to the player unread.
constexpr int32_t kProjectListEntries = 500;
enum ProjectListField : int32_t {
  kListLoadingPicture = 1,
  kListCompletionPicture = 2,
  kListProject = 3,
  kListSwitch = 4,
  kListPassed = 5,
};

// The record a fresh entry gets (base folder + the kit's default pictures and
// project, switched off), in R.
TextValue& project_list_default_record();
// Fills the 500 entries from file (empty: base folder + "data/multilev.ini"):
// one line per entry, "\" read as "/" and "./" as the base folder. A file that
// cannot be read gives the default record everywhere with entry 0 switched on.
void load_list(const TextValue& file);
// Writes the 500 entries to file (empty: the working list) with the base
// folder written as "./", through a temporary file; 1 when written, else 0
// (the old file is kept).
int save_list(const TextValue& file);
// Field 4 := (field 4 as a number) XOR 1.
void toggle_entry(int32_t index);
// Every entry the default record, entry 0 switched on.
void project_list_reset();

// ---- Packed names and the stand-alone folder -------------------------------------

// The name a resource path gets in the stand-alone folder: "null_.wav" for a
// path whose file name is "null_.wav", otherwise the 8 upper-case hex digits
// of h = h * 31 + byte (bytes signed, 32-bit) over the path, plus ".dat" (R).
TextValue& stand_alone_name(const TextValue& path);

// The window name field of the engine program: 32 characters, the name
// padded with blanks.
constexpr int32_t kWindowNameField = 32;
// name cut to 32 characters or padded with blanks to 32.
std::string window_name_field(std::string_view name);
// The changes the builder makes to the engine's bytes for its stand-alone
// copy: every occurrence of the built-in window name field replaced by
// window_name_field(name), and every byte between the first two occurrences
// of the code exclusion marker set to zero (which closes the editors). False
// when the exclusion markers are not found (nothing then is changed).
bool engine_copy_patch(std::string& bytes, std::string_view window_name);
// True in an engine whose editors were closed by engine_copy_patch: the
// stand-alone player copy, which plays and runs no editor.
bool player_copy();
// The file of the running engine program.
std::string engine_program_file();

// Runs the build: the confirmation, the emptied stand-alone folder (base
// folder + "kelpoexe/"), every switched-on project compiled and packed with
// its resources, the engine copy "kelpoexe", the data files, multilev.ini and
// the pictures. A project whose brains do not compile is left out. Returns 1
// when the folder was completed, 0 when the user aborted, nothing was
// switched on, or a file could not be written (the user is told which).
int build_stand_alone();

// The self-executable editor screen (run mode 6).
void self_executable_editor();
// The project chooser the screen offers for a project cell: the kit's project
// browser, filled in by the program; while empty the file browser lists the
// .prj files under base folder + "projects/". Result: the chosen path, or an
// empty text when cancelled (R).
extern TextValue& (*builder_project_browser)();

// ---- The multi-project player ----------------------------------------------------

// Saved positions: "curr" + slot + ".dat" in the base folder.
constexpr uint32_t kSavedPositionHeader = 8;
constexpr uint32_t kSavedPositionRecords = 262144;   // 256 runtime records of 1024 bytes
constexpr uint32_t kSavedPositionGlobals = 8192;     // 2048 brain globals
constexpr uint32_t kSavedPositionSize = kSavedPositionHeader + kSavedPositionRecords + kSavedPositionGlobals;
struct SavedPositionHead {
  int32_t sub_project;  // 0 the sub-project being played
  int32_t listener;     // 4 the listener element
};
static_assert(sizeof(SavedPositionHead) == kSavedPositionHeader);

// The whole player: sub-project 1 first, then the one each project's exit
// code names; -4 resumes a saved position; -2 and every code without a level
// file end on the end picture, -3 without it.
void multi_project_player();
// Loads and runs one packed project until its exit code is set.
void run_sub_project(const TextValue& path);
// Writes a saved position; a file that cannot be written is left as it was.
void save_position(const TextValue& path, int32_t sub_project);
// The sub-project the player is playing (0 outside the player).
int32_t player_sub_project();

// Fills the builder (mode 6) and the player (mode 0) and the brains' save hook.
void build_tasks_fill(DispatcherTasks& tasks);
