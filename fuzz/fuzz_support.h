// Shared set-up of the fuzz targets: the work areas, and a folder of the
// target's own, once.
#pragma once
#include <string>

void fuzz_init_once();
// A fresh folder /tmp/glimmer-fuzz-NAME-XXXXXX/ with a brains/ folder, made
// the base and data folder, with every message box answered at once; made
// once per process. Returns it ending in "/", or "" when it cannot be made.
const std::string& fuzz_folder_once(const char* name);
