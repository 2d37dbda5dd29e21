// The brain and parameter editors: an element's parameter list derived from
// the declarations of its brain and kept in step with them, the element
// parameter editor (run mode 5) and the brain editor (run mode 13).
// Depends on ui (widgets, text editor, file browser), brain (the compiler),
// project (records, working copies, curpaths.ini) and core.
#pragma once
#include <cstdint>

#include "core/text_value.h"

// A 32-bit wrapping sum over the bytes taken from the last to the first: the
// k-th byte from the end (k = 0 for the last) adds its value rotated left by
// k mod 32 bits. 0 for an empty text.
uint32_t line_checksum(const TextValue& text);

// What the brain tools keep between calls.
struct BrainToolsState {
  // The user-parameter count of the latest brain_signature.
  int32_t user_count = 0;
  // The name the last save-as used, kept for the whole launch.
  TextValue save_as_name{};
};
extern BrainToolsState brain_tools_state;

// The signature of a brain's declaration lines ("var " and "user" lines,
// lower-cased, comments cut, trimmed): the XOR of each line's checksum
// rotated left by its declaration number. Comments and statements do not
// change it. 0 for a file that cannot be opened. Sets
// brain_tools_state.user_count.
uint32_t brain_signature(const TextValue& path);

// Rewrites field 35 of element e from the declarations of its brain (field
// 4): kind, start value text and location (1020 - 4 n) per declaration, at
// most 129. A brain that cannot be opened gives an empty list.
void rebuild_parameters(int32_t e);

// Gives element e the brain path; when its declarations differ from the
// element's signature the parameters are reset and the parameter editor
// opens.
void assign_brain(int32_t e, const TextValue& path);

// Lets the user choose a library brain for the current element; the chosen
// brain is copied to a fresh working copy, which the element gets.
void select_brain();

// Draws the description of a brain (the comments of its first lines) in the
// box (x1 + 8, y1 + 8, x2 - 8, y2 - 40), shortened with "..." once it is
// limit pixels wide. fill 1 clears the box first.
void brain_description(const TextValue& path, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t fill,
                       int32_t limit);
// The text of the description the above draws, before it is shortened (R).
TextValue& brain_description_text(const TextValue& path);

// The description of user parameter k (from 0) of element e's brain: the
// comments of the lines after its declaration (R).
TextValue& parameter_description(int32_t e, int32_t k);

// The element chooser: pages of 57 elements, opened at the current element.
// Returns the chosen index.
int32_t element_chooser();

// The element parameter editor (run mode 5) on element e.
void parameter_editor(int32_t e);

// The brain editor (run mode 13) on element e's working copy.
void brain_editor(int32_t e);

// After the brain text of element e may have changed: when its declarations
// changed, the parameters are reset (with a message when it has user
// parameters) and the signature updated.
void check_brain_header(int32_t e);

// The save-as name of the brain editor as it is stored: the letters and
// digits of the typed name, at most the first 8 (R).
TextValue& brain_save_name(const TextValue& typed);

// The tasks of run modes 5 and 13 on the dispatcher's current element.
void parameter_editor_task();
void brain_editor_task();
