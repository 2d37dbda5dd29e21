// The virtual editor's record side: the write-back of every element's
// runtime state into its record with the unit conversions, and the status
// texts built from the current element's runtime values.
// Depends on core (element records and states, text values) and the scene's
// frame refresh.
#include <cstdint>
#include <string>

#include "core/element_record.h"
#include "core/element_state.h"
#include "core/text_value.h"
#include "scene/scene.h"
#include "tools/virtual_editor.h"

namespace {

// The thousandths a runtime value stands for, by the record field it is
// written to. Products are taken in 64 bits; divisions truncate toward zero.
int64_t field_thousandths_of(int32_t field, int32_t value) {
  const int64_t v = value;
  if (field >= 5 && field <= 7) return v >> 9;
  if (field >= 11 && field <= 13) return v * 1000 / 512;
  if (field >= 17 && field <= 19) return v * 1000 / 17067;
  if (field >= 23 && field <= 25) return v * 10000 / 1024;
  return v;
}

std::string converted_text(int32_t field, int32_t value) {
  return text_string(thousandths_to_text(int32_t(uint32_t(uint64_t(field_thousandths_of(field, value))))));
}

bool plain_integers(int32_t element) {
  const int32_t type = record_type(element);
  return type == kTypeSprite || type == kTypeCounter;
}

void put(int32_t element, int32_t field, const std::string& text) {
  const TextValue t = make_text(text);
  record_field_put(element, field, t);
}

}  // namespace

std::string virtual_editor_value_text(int32_t field, int32_t value) { return converted_text(field, value); }

void write_back_elements() {
  const int32_t last = elements.last < kElements ? elements.last : kElements - 1;
  for (int32_t i = 0; i <= last; ++i) {
    const ElementState& s = element_state(i);
    const int32_t values[][2] = {
        {5, s.position[0]},  {6, s.position[1]},  {7, s.position[2]},  {11, s.rotation[0]}, {12, s.rotation[1]},
        {13, s.rotation[2]}, {17, s.velocity[0]}, {18, s.velocity[1]}, {19, s.velocity[2]}, {23, s.spin[0]},
        {24, s.spin[1]},     {25, s.spin[2]},     {29, s.credits},     {31, int32_t(s.element_id)},
        {42, s.scale_x},     {43, s.scale_y},     {44, s.scale_z},
    };
    const bool plain = plain_integers(i);
    for (const auto& [field, value] : values) {
      if (plain || field == 29 || field == 31) put(i, field, text_string(int_to_text(value)));
      else put(i, field, converted_text(field, value));
    }
  }
  // The scene's frames follow the runtime state again.
  if (scene_graph.built) scene_frame_update();
}

std::string scale_status_text(const ElementState& s) {
  return "Scale: " + converted_text(42, s.scale_x) + "," + converted_text(43, s.scale_y) + "," +
         converted_text(44, s.scale_z);
}

std::string position_status_text(const ElementState& s) {
  return "Position: " + converted_text(5, s.position[0]) + "," + converted_text(6, s.position[1]) + "," +
         converted_text(7, s.position[2]) + ", scale: " + converted_text(42, s.scale_x) + "," +
         converted_text(43, s.scale_y);
}

std::string place_status_text(const ElementState& s) {
  const std::string d(1, char(0xF8));  // the UI font's degree sign
  return converted_text(5, s.position[0]) + "," + converted_text(6, s.position[1]) + "," +
         converted_text(7, s.position[2]) + " meters & " + converted_text(11, s.rotation[0]) + d + "," +
         converted_text(12, s.rotation[1]) + d + "," + converted_text(13, s.rotation[2]) + d;
}

std::string screen_status_text(const ElementState& s, bool shifted) {
  const int32_t x = shifted ? s.position[0] >> 9 : s.position[0];
  const int32_t y = shifted ? s.position[1] >> 9 : s.position[1];
  return "(" + text_string(int_to_text(x)) + "," + text_string(int_to_text(y)) + ")";
}

int32_t integer_square_root(int64_t v) {
  if (v <= 0) return 0;
  int64_t r = 0;
  int64_t bit = int64_t(1) << 62;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= r + bit) {
      v -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
    bit >>= 2;
  }
  return int32_t(r);
}

std::string motion_status_text(const ElementState& s) {
  int64_t sum = 0;
  for (int k = 0; k < 3; ++k) {
    const int64_t c = s.velocity[k] >> 10;
    sum += c * c;
  }
  const int64_t speed = int64_t(integer_square_root(sum)) << 10;
  return " (" + converted_text(17, s.velocity[0]) + "," + converted_text(18, s.velocity[1]) + "," +
         converted_text(19, s.velocity[2]) + " = " + converted_text(17, int32_t(speed)) + " m/sec)";
}
