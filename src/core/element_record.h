// The element table and the element record: one "|"-separated text per
// element, its fields, and the conversions between their text forms and the
// internal units of the runtime record. Depends on core text values.
#pragma once
#include <cstdint>

#include "core/text_value.h"

constexpr int32_t kMaxElements = 256;

// The records live in core's element_table (indices 0..255 are elements).
struct ElementTableState {
  // The index of the last element of the open project (-1 when there is
  // none): the engine's "element count" is this last valid index, not a
  // number of elements.
  int32_t last = -1;
  // The element an editor works on.
  int32_t current = 0;
  // Set while a run starts (test run, player); off in the editors. While it
  // is on, record_field_value applies the variation fields.
  bool start_of_run_variation = false;
};
extern ElementTableState elements;

// Element type codes (field 36).
enum ElementType : int32_t {
  kTypeCamera = 0,
  kType3dShape = 1,
  kTypeFlatShape = 2,
  kTypeShadow = 3,
  kTypeSprite = 5,
  kTypeFrame = 6,
  kTypeBackground = 7,
  kTypeCounter = 8,
  kTypeTrack = 9,
  kTypeLight = 10,
  kTypeVisual = 11,
  kTypeBoundary = 12,
  kTypeMeshSequence = 13,
};

// Field numbers of the record (from 1).
enum RecordField : int32_t {
  kFieldName = 1,
  kFieldAspect = 2,
  kFieldSound = 3,
  kFieldBrain = 4,
  kFieldPositionX = 5,            // 5-7 metres
  kFieldPositionVariationX = 8,   // 8-10
  kFieldRotationX = 11,           // 11-13 degrees
  kFieldRotationVariationX = 14,  // 14-16
  kFieldVelocityX = 17,           // 17-19 metres per second
  kFieldVelocityVariationX = 20,  // 20-22
  kFieldSpinX = 23,               // 23-25 revolutions per minute
  kFieldSpinVariationX = 26,      // 26-28
  kFieldCredits = 29,
  kFieldCreditsVariation = 30,
  kFieldElementId = 31,
  kFieldRadius = 32,
  kFieldFlags = 33,
  kFieldFlip = 34,
  kFieldParameters = 35,
  kFieldType = 36,
  kFieldArea = 37,
  kFieldAnimation = 38,
  kFieldSoundParameters = 39,
  kFieldSignature = 40,
  kFieldScaleX = 42,  // 42-44 thousandths
  kFieldLastParameter = 45,
  kFieldLastPage = 46,
  kFieldNetworkFlags = 47,
  kFieldMachine = 48,
  kFieldParameterGroup = 49,
  kFieldEditorLayout = 50,
};
constexpr int32_t kLastRecordField = 50;

// The record a new project starts with (40 fields), with the base folder in
// its aspect path (R).
TextValue& default_camera_record();

// The name the editors show for a type code, empty for 4, 13 and unknown codes (R).
TextValue& element_type_name(int32_t type);

// Field 36 of element e as an integer (0 for an index outside 0..255).
int32_t record_type(int32_t e);

// Field f of element e in internal units: position 1/512,000 m, rotation
// 1/512 degree, velocity units per step, spin angle units per step, scale and
// radius thousandths; sprites and counters read plain integers (pixels).
// Integer fields (29 and above, except the scales) are the decimal read and
// truncated. An index outside 0..255 gives 0.
int32_t record_field_value(int32_t e, int32_t f);

// Writes an internal value back into field f (5..50) of element e in its text
// form. Returns 1, or 0 (record unchanged) for a bad index or field, or when
// the record would pass 1020 bytes.
int record_field_store(int32_t e, int32_t f, int32_t value);

// Replaces field f of element e with text, padding the record when it is
// shorter. Returns 1, or 0 (record unchanged) when the result would pass
// 1020 bytes or the index is outside 0..255.
int record_field_put(int32_t e, int32_t f, const TextValue& text);

// Inserts a record before index b (0..last + 1): the records from b up move
// one place, and every element-index parameter (kind 1) that named one of
// them is raised by one, so references keep naming the same elements.
// Returns 1, or 0 (nothing changed) when the table is full or b is outside.
int record_insert(const TextValue& record, int32_t b);

// Brain parameters (field 35, "count/kind/value/location/kind/..."). k counts
// from 0. Kinds: 0 and 2 integer, 1 element index, 3 metres, 4 degrees,
// 5 metres per second, 6 revolutions per minute, 7 a brain constant.
int32_t parameter_count(int32_t e);
int32_t parameter_kind(int32_t e, int32_t k);
TextValue& parameter_value(int32_t e, int32_t k);  // the value text (R)
int32_t parameter_location(int32_t e, int32_t k);
// The setters rewrite field 35 and return 1, or 0 when nothing changed (bad
// index, k outside 0..128, or a record that would pass 1020 bytes). A value
// text loses its "/" and "|" bytes, which would split the list or the record.
int parameter_count_set(int32_t e, int32_t count);
int parameter_kind_set(int32_t e, int32_t k, int32_t kind);
int parameter_value_set(int32_t e, int32_t k, const TextValue& value);
int parameter_location_set(int32_t e, int32_t k, int32_t location);

// The word that parameter k puts into the runtime record, converted by kind:
// the integer, the element reference of the index (0 outside 0..255), or the
// position, rotation, velocity or spin conversion of the decimal. Kind 7
// names a brain constant that only the brain compiler can resolve: for it,
// and for unknown kinds, the result is false and word is not set.
bool parameter_word(int32_t e, int32_t k, int32_t& word);
// Byte offset of parameter k in the runtime record: locations of 256 or more
// as they are, smaller ones inside the parameter area at 768. -1 when the
// word would not lie inside the 1024-byte record.
int32_t parameter_offset(int32_t e, int32_t k);
