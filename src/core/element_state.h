// The element runtime record: 1024 bytes per element index, 256 records one
// after the other in the element_states area. Brains address it word by word;
// the code generator and the instruction routines take every offset from the
// constants below.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kElements = 256;
constexpr uint32_t kRecordSize = 1024;

// Flag bits of ElementState::flags.
enum : uint32_t {
  kFlagOn = 1u << 0,             // the brain runs; with kFlagVisible the element is shown
  kFlagDisabled = 1u << 1,       // brain disabled on this machine
  kFlagChildRotation = 1u << 3,  // child rotation words valid (cleared every brain pass)
  kFlagSoundOnce = 1u << 4,      // sound plays once instead of looping
  kFlagCameraBit5 = 1u << 5,     // cameras: bit 0 of field 38
  kFlagVisible = 1u << 6,
  kFlagCollisions = 1u << 7,
  kFlagBoxCollisions = 1u << 8,
};

struct ElementState {
  uint32_t current_picture;  //   0 address of the current resource entry
  uint32_t first_picture;    //   4 resource entry of frame 1
  int32_t animation_step;    //   8 accumulator, 1/256 frame
  int32_t position[3];       //  12 position units (1/512,000 m)
  int32_t rotation[3];       //  24 angle units (1/512 degree)
  int32_t velocity[3];       //  36 position units per tic
  int32_t spin[3];           //  48 angle units per tic
  int32_t dimension[6];      //  60 2D: x1, y1, x2, y2, W, H; 3D: box max x, y, z, min x, y, z
  uint32_t brain_entry;      //  84 entry address of the compiled brain
  uint32_t flags;            //  88
  int32_t credits;           //  92 credits / score
  uint32_t element_id;       //  96 identifier bits
  uint32_t collision_word;   // 100 OR of the identifiers touched this tic
  int32_t radius;            // 104 units of 512 position units (millimetres)
  int32_t word27;            // 108
  int32_t sound_number;      // 112 -1 for none
  int32_t word29;            // 116
  int32_t radius_max;        // 120 largest radius, units of 512
  int32_t scale_x;           // 124 thousandths
  int32_t scale_y;           // 128 thousandths
  int32_t sound_rate_factor; // 132 4096 = own frequency
  int32_t sound_frequency;   // 136 the sound's own frequency
  int32_t scale_z;           // 140 thousandths
  uint32_t track_position;   // 144 track elements: play position in the track data
  uint32_t network_flags;    // 148 field 47
  int32_t machine;           // 152 field 48: owning machine
  int32_t child_rotation[3]; // 156 valid while kFlagChildRotation is set
  int32_t last_frame;        // 168 number of the last animation frame
  uint32_t run_count;        // 172 incremented after each run of the brain
  uint32_t signals;          // 176 signal bits
  uint8_t pockets[336];      // 180 pocket byte n at 180 + n, up to the variable area
  int32_t variables[126];    // 516 brain variables: the first declared at 1020, then 1016, ...
  int32_t last_variable;     // 1020
};
static_assert(sizeof(ElementState) == kRecordSize);
static_assert(offsetof(ElementState, first_picture) == 4);
static_assert(offsetof(ElementState, animation_step) == 8);
static_assert(offsetof(ElementState, position) == 12);
static_assert(offsetof(ElementState, rotation) == 24);
static_assert(offsetof(ElementState, velocity) == 36);
static_assert(offsetof(ElementState, spin) == 48);
static_assert(offsetof(ElementState, dimension) == 60);
static_assert(offsetof(ElementState, brain_entry) == 84);
static_assert(offsetof(ElementState, flags) == 88);
static_assert(offsetof(ElementState, credits) == 92);
static_assert(offsetof(ElementState, element_id) == 96);
static_assert(offsetof(ElementState, collision_word) == 100);
static_assert(offsetof(ElementState, radius) == 104);
static_assert(offsetof(ElementState, sound_number) == 112);
static_assert(offsetof(ElementState, radius_max) == 120);
static_assert(offsetof(ElementState, scale_x) == 124);
static_assert(offsetof(ElementState, scale_y) == 128);
static_assert(offsetof(ElementState, sound_rate_factor) == 132);
static_assert(offsetof(ElementState, sound_frequency) == 136);
static_assert(offsetof(ElementState, scale_z) == 140);
static_assert(offsetof(ElementState, track_position) == 144);
static_assert(offsetof(ElementState, network_flags) == 148);
static_assert(offsetof(ElementState, machine) == 152);
static_assert(offsetof(ElementState, child_rotation) == 156);
static_assert(offsetof(ElementState, last_frame) == 168);
static_assert(offsetof(ElementState, run_count) == 172);
static_assert(offsetof(ElementState, signals) == 176);
static_assert(offsetof(ElementState, pockets) == 180);
static_assert(offsetof(ElementState, variables) == 516);
static_assert(offsetof(ElementState, last_variable) == 1020);

// Byte offsets used by generated code and by routines that work on words.
constexpr uint32_t kOffsetBrainEntry = offsetof(ElementState, brain_entry);
constexpr uint32_t kOffsetFlags = offsetof(ElementState, flags);
constexpr uint32_t kOffsetRunCount = offsetof(ElementState, run_count);
constexpr uint32_t kOffsetFirstVariable = 1020;  // then 1016, 1012, ...
constexpr uint32_t kOffsetParameterArea = 768;   // brain parameters with offsets 0..255

// The 256 records (set up with the work areas) and their arena address.
struct ElementStatesArea {
  ElementState* records = nullptr;
  uint32_t records_addr = 0;
};
extern ElementStatesArea element_states_area;
void element_states_init();
inline ElementState* element_states() { return element_states_area.records; }
inline ElementState& element_state(int i) { return element_states_area.records[i]; }
// Index of the record an element reference names, or -1 when the value is
// not the address of one of the 256 records. Brains hand any integer here.
inline int element_index_of(uint32_t ref) {
  const uint32_t off = ref - element_states_area.records_addr;  // wraps for refs below the records
  if (off >= uint32_t(kElements) * kRecordSize || off % kRecordSize != 0) return -1;
  return int(off / kRecordSize);
}
// The record an element reference names, or nullptr.
inline ElementState* element_from_ref(uint32_t ref) {
  const int i = element_index_of(ref);
  return i < 0 ? nullptr : &element_states_area.records[i];
}
// Address (element reference) of record i.
inline uint32_t element_ref(int i) { return element_states_area.records_addr + uint32_t(i) * kRecordSize; }
