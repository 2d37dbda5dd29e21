// The "Save Recorded Track As" tool: the recording that the last test run
// stored in data/currtrck.i3d, copied under a name the user gives into the
// folder of the track path, where it can become a track element's aspect.
// Depends on ui (input and message boxes), project (the track path) and core
// files.
#include <string>

#include "core/files.h"
#include "project/project.h"
#include "tools/tools.h"
#include "tools/tools_local.h"
#include "ui/widgets.h"

namespace {

// How often an empty name is asked again before the tool gives up: a user
// who keeps clearing the name means to leave.
constexpr int kNameTries = 3;

}  // namespace

void save_recorded_track() {
  TextValue* texts[4];
  text_take_array(texts, 3);
  TextValue& recording = *texts[0];
  TextValue& folder = *texts[1];
  TextValue& name = *texts[2];
  TextValue& target = *texts[3];

  text_copy(recording, file_state.base_folder);
  text_append(recording, make_text("data/currtrck.i3d"));
  if (!file_exists(recording)) {
    message_box("There is no recorded track to save.|Record one in a test run first.", " OK ", " OK ");
  } else {
    text_copy(folder, path_folder(settings_files.track_path));
    text_copy(name, path_name(settings_files.track_path));
    text_copy(name, text_drop_right(name, 4));
    bool named = false;
    for (int k = 0; k < kNameTries && !named; ++k) {
      text_copy(name, input_box(400, name, make_text("Save recorded track as")));
      text_copy(name, name_to_id(name));
      named = name.len > 0;
    }
    bool go = named;
    if (go) {
      text_copy(target, folder);
      text_append(target, name);
      text_append(target, make_text(".i3d"));
      if (file_exists(target)) {
        std::string warning = "Using the name '" + text_string(name) + "' you will overwrite an existing file";
        go = message_box(warning, " CONTINUE ", " ABORT ") == 1;
      }
    }
    if (go) {
      text_copy(settings_files.track_path, target);
      file_copy(recording, target);
      if (file_size(target) != file_size(recording))
        message_box("The track could not be saved as|" + text_string(target), " OK ", " OK ");
    }
  }
  for (int i = 3; i >= 0; --i) text_release(texts[i]);
}
