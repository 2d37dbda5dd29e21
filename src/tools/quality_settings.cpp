// The display and sound quality settings (run mode 11): an option menu of
// the quality word's fields, each entry showing its current value; a click
// steps that field. The engine writes quality.dat when the task ends.
// Depends on ui (option menu) and core (the quality word).
#include <string>

#include "core/config_files.h"
#include "core/math_tables.h"
#include "tools/tools.h"
#include "ui/widgets.h"

namespace {

const char* const kDevices[] = {"SOFTWARE DEVICE (RGB)", "HARDWARE DEVICE", "SOFTWARE DEVICE (RAMP)"};
// Bits 2 to 8: the label for a clear bit, then for a set bit.
const char* const kToggles[7][2] = {
    {"TEST MODE DISPLAY", "NORMAL DISPLAY"},
    {"TEXTURE FILTERING: NO", "TEXTURE FILTERING: YES"},
    {"FOG EFFECT: NO", "FOG EFFECT: YES"},
    {"DITHERING: NO", "DITHERING: YES"},
    {"ADVANCED SPECULARITY: NO", "ADVANCED SPECULARITY: YES"},
    {"HIGH QUALITY TEXTURES: NO", "HIGH QUALITY TEXTURES: YES"},
    {"3D BACKGROUND: NO", "3D BACKGROUND: YES"},
};
// Bits 9-10 and 11-12.
const char* const kSound[2][4] = {
    {"SOUND QUALITY: OFF", "SOUND QUALITY: NORMAL", "SOUND QUALITY: HIGH", "SOUND QUALITY: ULTRA-HIGH"},
    {"SOUND MIXING QUALITY: LOW", "SOUND MIXING QUALITY: NORMAL", "SOUND MIXING QUALITY: HIGH",
     "SOUND MIXING QUALITY: ULTRA-HIGH"},
};

}  // namespace

std::string quality_menu_text(uint32_t word) {
  uint32_t device = word & 3;
  if (device == 3) device = 1;  // the fourth value counts as the hardware device
  std::string text = kDevices[device];
  for (int k = 0; k < 7; ++k) {
    text += '|';
    text += kToggles[k][(word >> (k + 2)) & 1];
  }
  for (int m = 0; m < 2; ++m) {
    text += '|';
    text += kSound[m][(word >> (9 + 2 * m)) & 3];
  }
  return text;
}

uint32_t quality_menu_step(uint32_t word, int32_t choice) {
  if (choice == 1) {
    const uint32_t device = uint32_t(wrap(int32_t(word & 3) + 1, 0, 2));
    return (word & ~3u) | device;
  }
  if (choice >= 2 && choice <= 8) return word ^ (1u << choice);
  if (choice == 9 || choice == 10) {
    const int shift = 9 + 2 * (choice - 9);
    const uint32_t value = (((word >> shift) & 3) + 1) & 3;
    return (word & ~(3u << shift)) | (value << shift);
  }
  return word;
}

void quality_settings_tool() {
  for (;;) {
    const int32_t choice = option_menu(quality_menu_text(config_state.quality_word));
    if (choice < 1 || choice > 10) break;
    config_state.quality_word = quality_menu_step(config_state.quality_word, choice);
  }
}
