// The keyboard, mouse and joystick instructions: held keys by set-1
// scancode, the pointer and its buttons, joystick buttons, axes mapped to a
// range, raw rotation axes and the point-of-view hats.
// Depends on core's host input (held keys, mouse, the two joysticks).
#include <cstdint>

#include "core/host_input.h"
#include "platform/host/host.h"
#include "simulation/element_routines.h"

namespace {

// Whether the key a brain names by its set-1 scancode is held. A scancode
// stands for the key that the PC keyboard's virtual-key mapping gives it
// (with Num Lock on), so:
//  - Enter, Ctrl and Alt are held with either key of the pair (the second
//    sends an E0 prefix), and both Shift scancodes mean either Shift;
//  - the scancodes of the keypad's navigation block (7, 8, 9, 4, 6, 1, 2, 3,
//    0, the point) name the arrow and editing keys: keypad digits with Num
//    Lock on are other keys, and keypad 5 then names no key at all;
//  - every other scancode names its own key.
bool scancode_held(int32_t sc) {
  if (sc <= 0 || sc > 0x7F) return false;
  const uint16_t key = uint16_t(sc);
  switch (key) {
    case kScanEnter:  // Enter, keypad Enter
    case kScanCtrl:   // left and right Ctrl
    case kScanAlt:    // left and right Alt
      return host_key_down(key) || host_key_down(uint16_t(kExtendedKey | key));
    case kScanShiftLeft:
    case kScanShiftRight:
      return host_key_down(kScanShiftLeft) || host_key_down(kScanShiftRight);
    case kScanHome: case kScanUp: case kScanPageUp:
    case kScanLeft: case kScanRight:
    case kScanEnd: case kScanDown: case kScanPageDown:
    case kScanInsert: case kScanDelete:
      return host_key_down(uint16_t(kExtendedKey | key));
    case kScanKeypad5:
      return false;
    default:
      return host_key_down(key);
  }
}

// Raw axis a (-1000..1000) to the range: the stick's lowest position gives
// hi and its highest lo when lo <= hi.
int32_t map_axis(int32_t a, int32_t lo, int32_t hi) {
  const int64_t r = (1000 - int64_t(a)) * (int64_t(hi) - lo) / 2000;
  return int32_t(uint32_t(lo <= hi ? lo + r : r - hi));
}

// A hat's point-of-view value (hundredths of a degree) in angle units; -1
// when centred (the low 16 bits all ones).
int32_t hat_angle(int joystick, int hat) {
  const uint32_t p = input_state.joysticks[joystick].pov[hat];
  if ((p & 0xFFFF) == 0xFFFF) return -1;
  return int32_t(uint32_t(uint64_t(p) * 512 / 100));
}

// Button n becomes bit n + 4 (buttons 28 to 31 become bits 0 to 3).
int32_t buttons_rotated(int joystick, int32_t m) {
  const uint32_t b = input_state.joysticks[joystick].buttons;
  return int32_t(((b << 4) | (b >> 28)) & uint32_t(m));
}

}  // namespace

namespace routines {

int32_t keyboard(int32_t sc, int32_t, int32_t, int32_t, int32_t) { return scancode_held(sc) ? -1 : 0; }

int32_t any_input(int32_t, int32_t, int32_t, int32_t, int32_t) {
  const bool held = held_key() != 0 || input_state.mouse_buttons != 0 || input_state.joysticks[0].buttons != 0 || input_state.joysticks[1].buttons != 0;
  return held ? -1 : 0;
}

int32_t mouse_x(int32_t, int32_t, int32_t, int32_t, int32_t) { return input_state.mouse_x; }
int32_t mouse_y(int32_t, int32_t, int32_t, int32_t, int32_t) { return input_state.mouse_y; }
int32_t mouse_click(int32_t, int32_t, int32_t, int32_t, int32_t) { return int32_t(input_state.mouse_buttons); }
int32_t mouse_on(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t mouse_off(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

int32_t mouse_set(int32_t x, int32_t y, int32_t, int32_t, int32_t) {
  ::mouse_set(x, y);
  return 0;
}

int32_t joy_b(int32_t m, int32_t, int32_t, int32_t, int32_t) { return buttons_rotated(0, m); }
int32_t joy2_b(int32_t m, int32_t, int32_t, int32_t, int32_t) { return buttons_rotated(1, m); }

int32_t joy1_x(int32_t lo, int32_t hi, int32_t, int32_t, int32_t) { return map_axis(input_state.joysticks[0].x, lo, hi); }
int32_t joy1_y(int32_t lo, int32_t hi, int32_t, int32_t, int32_t) { return map_axis(input_state.joysticks[0].y, lo, hi); }
int32_t joy1_z(int32_t lo, int32_t hi, int32_t, int32_t, int32_t) { return map_axis(input_state.joysticks[0].z, lo, hi); }
int32_t joy2_x(int32_t lo, int32_t hi, int32_t, int32_t, int32_t) { return map_axis(input_state.joysticks[1].x, lo, hi); }
int32_t joy2_y(int32_t lo, int32_t hi, int32_t, int32_t, int32_t) { return map_axis(input_state.joysticks[1].y, lo, hi); }
int32_t joy2_z(int32_t lo, int32_t hi, int32_t, int32_t, int32_t) { return map_axis(input_state.joysticks[1].z, lo, hi); }

int32_t joy1_xr(int32_t, int32_t, int32_t, int32_t, int32_t) { return input_state.joysticks[0].rx; }
int32_t joy1_yr(int32_t, int32_t, int32_t, int32_t, int32_t) { return input_state.joysticks[0].ry; }
int32_t joy1_zr(int32_t, int32_t, int32_t, int32_t, int32_t) { return input_state.joysticks[0].rz; }
int32_t joy2_xr(int32_t, int32_t, int32_t, int32_t, int32_t) { return input_state.joysticks[1].rx; }
int32_t joy2_yr(int32_t, int32_t, int32_t, int32_t, int32_t) { return input_state.joysticks[1].ry; }
int32_t joy2_zr(int32_t, int32_t, int32_t, int32_t, int32_t) { return input_state.joysticks[1].rz; }

int32_t joy1_dir1(int32_t, int32_t, int32_t, int32_t, int32_t) { return hat_angle(0, 0); }
int32_t joy1_dir2(int32_t, int32_t, int32_t, int32_t, int32_t) { return hat_angle(0, 1); }
int32_t joy1_dir3(int32_t, int32_t, int32_t, int32_t, int32_t) { return hat_angle(0, 2); }
int32_t joy1_dir4(int32_t, int32_t, int32_t, int32_t, int32_t) { return hat_angle(0, 3); }
int32_t joy2_dir1(int32_t, int32_t, int32_t, int32_t, int32_t) { return hat_angle(1, 0); }
int32_t joy2_dir2(int32_t, int32_t, int32_t, int32_t, int32_t) { return hat_angle(1, 1); }
int32_t joy2_dir3(int32_t, int32_t, int32_t, int32_t, int32_t) { return hat_angle(1, 2); }
int32_t joy2_dir4(int32_t, int32_t, int32_t, int32_t, int32_t) { return hat_angle(1, 3); }

}  // namespace routines
