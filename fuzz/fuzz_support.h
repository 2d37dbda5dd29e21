// Shared set-up of the fuzz targets: the work areas, and a folder of the
// target's own, once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

void fuzz_init_once();
// A fresh, empty folder of this process ending in "/", made once and removed
// when the process ends, or "" when it cannot be made. It lies in memory
// (/dev/shm) where the system has such a folder: the targets write their
// input there for every run, and a disk would make that, and the fsync of
// every safe save, the slowest part of the run.
const std::string& fuzz_scratch_folder();
// The scratch folder with a brains/ folder, made the base and data folder,
// with every message box answered at once. Returns it ending in "/", or ""
// when it cannot be made.
const std::string& fuzz_folder_once();
// Writes bytes to path (created or emptied); false when it cannot.
bool fuzz_write_file(const std::string& path, const uint8_t* data, size_t size);
