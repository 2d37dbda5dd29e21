// Fuzzes the small configuration and settings files on arbitrary bytes:
// runmode.ini, quality.dat, dsplmode.dat, kelpo.ini, curpaths.ini and a
// project's collision file. The first byte picks the file, the rest is its
// content. No crash, no text value past its capacity, the pool left as
// found, and every value a reader keeps inside its range.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/core.h"
#include "fuzz_support.h"
#include "project/project.h"

namespace {

std::string g_base;

void write(const std::string& name, const uint8_t* data, size_t size) {
  fuzz_write_file(g_base + name, data, size);
}

void check_text(const TextValue& t) {
  if (t.len < 0 || t.len > kTextCapacity) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_init_once();
  if (g_base.empty()) g_base = fuzz_folder_once();
  if (g_base.empty()) return 0;
  if (size == 0) return 0;
  const int pool = text_pool_in_use();
  const uint8_t which = data[0] % 6;
  ++data;
  --size;
  switch (which) {
    case 0:
      write("runmode.ini", data, size);
      runmode_read();
      check_text(config_state.runmode.project);
      break;
    case 1:
      write("quality.dat", data, size);
      quality_read_and_delete();
      if (access((g_base + "quality.dat").c_str(), F_OK) == 0) std::abort();  // read once, then gone
      break;
    case 2: {
      write("dsplmode.dat", data, size);
      write("runmode.ini", reinterpret_cast<const uint8_t*>("p\r\n1\r\n"), 6);
      const int32_t code = display_mode_choose(0xFFFFFFFFu);
      if (code != 1 && code != 4 && code != 16) std::abort();
      break;
    }
    case 3:
      write("kelpo.ini", data, size);
      kelpo_ini_load();
      for (const TextValue* t : {&settings_files.kelpo_ini.line1, &settings_files.kelpo_ini.line3, &settings_files.kelpo_ini.line12, &settings_files.kelpo_ini.line13,
                                 &settings_files.kelpo_ini.line18, &settings_files.kelpo_ini.description, &settings_files.kelpo_ini.line20})
        check_text(*t);
      break;
    case 4:
      write("curpaths.ini", data, size);
      curpaths_load();
      for (int n = 1; n <= kCurpathsLines; ++n) check_text(curpaths_line(n));
      check_text(settings_files.track_path);
      break;
    default: {
      // A project of one element and the fuzzed collision file beside it.
      static const char kProject[] =
          ";fuzz\r\n1\r\nLamp|-|./sounds/null_.wav|-|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0.000|"
          "0.000|0.000|0|0|0|0|0|1|0|1|0|1/1/2/1020|10|1/1/1/0|0/1|4096/2/50/0|14815378\r\n||\r\n";
      write("c.prj", reinterpret_cast<const uint8_t*>(kProject), sizeof kProject - 1);
      write("c.col", data, size);
      working_copy_counter_set(1);  // the same working-copy file every run
      project_load(make_text(g_base + "c.prj"));
      if (elements.last < -1 || elements.last > kMaxElements - 1) std::abort();
      break;
    }
  }
  if (text_pool_in_use() != pool) std::abort();
  return 0;
}
