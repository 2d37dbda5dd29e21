// Fuzzes the two text formats of automated runs, host.ini and the input
// script, on arbitrary bytes: no crash, every value inside its range.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/config_files.h"
#include "platform/host/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  HostIni ini;
  host_ini_parse(text, "/kit/", ini);
  if (ini.host.scale < 0 || ini.host.scale > 16 || ini.max_tics < 0 || ini.answer < 0 || ini.answer > 2) std::abort();
  for (int32_t t : ini.capture_tics)
    if (t < 0) std::abort();
  InputScript script;
  input_script_parse(text, script);
  int32_t last = 0;
  for (const ScriptAction& a : script.actions) {
    if (a.tic < last || a.key >= kKeyCodes) std::abort();
    for (uint16_t k : a.keys)
      if (k >= kKeyCodes) std::abort();
    if ((a.kind == ScriptKind::joy || a.kind == ScriptKind::hat || a.kind == ScriptKind::buttons) &&
        (a.values[0] < 1 || a.values[0] > 2))
      std::abort();
    last = a.tic;
  }
  for (int a : script.answers)
    if (a < 1) std::abort();
  return 0;
}
