// The element table: record fields, the text <-> internal unit conversions,
// record insertion and the brain-parameter list of field 35.
// Depends on core text values, math tables (random) and element states.
#include "core/element_record.h"

#include <cstring>

#include "core/element_state.h"
#include "core/files.h"
#include "core/math_tables.h"

// Keeps the element table, where an element is one text with fields split by "|" and its brain
// parameters form a nested list split by "/" in field 35. Numeric reads go from text to
// thousandths to internal units by the field's range, and stores run the same way backwards. Field
// writes pass through record_field_put; record_insert instead moves whole records and then
// renumbers the element references in them. Functions that return a text hand back the shared
// text_values.result, so a caller must copy it before the next call that writes there.
ElementTableState elements{};

namespace {

constexpr int32_t kMaxParameters = 129;

bool valid_element(int32_t e) { return e >= 0 && e < kMaxElements; }

// Clamps instead of wrapping, so that the two bounds given to random keep their order even when v
// - w or v + w leaves the 32-bit range.
int32_t to_int32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

// Thousandths of the text form -> internal units, by the field's range.
int64_t convert_by_range(int32_t f, int64_t t) {
  // Thousandths of a metre times 512 give 1/512,000 m, so "1.5" arrives as 1500 and becomes
  // 768000.
  if (f >= 5 && f <= 10) return t * 512;
  if (f >= 11 && f <= 16) return t * 512 / 1000;
  if (f >= 17 && f <= 22) return t * 17067 / 1000;
  // Integer division drops the fraction: 1 revolution per minute is 1000 * 1024 / 10000 = 102.
  // Converted back, 102 gives 996, so a spin can change slightly on a round trip through the text.
  if (f >= 23 && f <= 28) return t * 1024 / 10000;
  return t;  // scales, and the text fields 1-4
}

// Internal units -> thousandths of the text form, by the field's range.
int64_t convert_back_by_range(int32_t f, int64_t v) {
  // The shift rounds down where a division would round toward zero: -1 gives -1 here, not 0.
  if (f >= 5 && f <= 10) return v >> 9;  // toward minus infinity
  if (f >= 11 && f <= 16) return v * 1000 / 512;
  if (f >= 17 && f <= 22) return v * 1000 / 17067;
  if (f >= 23 && f <= 28) return v * 10000 / 1024;
  return v;
}

bool is_integer_field(int32_t f) { return f >= 29 && !(f >= kFieldScaleX && f <= kFieldScaleX + 2); }

bool reads_plain_integers(int32_t e) {
  const int32_t type = record_type(e);
  return type == kTypeSprite || type == kTypeCounter;
}

// Sub-field n of field 35 of element e: replaced through the checked writes.
int parameter_subfield_put(int32_t e, int32_t n, const TextValue& text) {
  // The list is edited in a scratch copy and reaches the table only if both puts succeed, so a
  // failure leaves the record as it was. Sub-field n is not checked here; callers derive it from a
  // checked k or pass 1.
  if (!valid_element(e)) return 0;
  TextValue* list = text_take();
  text_copy(*list, field_get(text_values.element_table[e], kFieldParameters, '|'));
  int ok = field_put(*list, n, text, '/') ? record_field_put(e, kFieldParameters, *list) : 0;
  text_release(list);
  return ok;
}

// Parameter k takes three sub-fields after the count: kind at 3k + 2, value at 3k + 3, location at
// 3k + 4. For k = 2 these are 8, 9 and 10, and offset selects one of them.
int parameter_int_put(int32_t e, int32_t k, int32_t offset, int32_t v) {
  if (k < 0 || k >= kMaxParameters) return 0;
  TextValue* t = text_take();
  text_copy(*t, int_to_text(v));
  const int ok = parameter_subfield_put(e, 3 * k + offset, *t);
  text_release(t);
  return ok;
}

}  // namespace

TextValue& default_camera_record() {
  TextValue* r = text_take();
  text_assign(*r, "Camera|");
  // No separator is added between the base folder and "cameras/", so base_folder has to end in its
  // own slash.
  text_append(*r, file_state.base_folder);
  TextValue* rest = text_take();
  text_assign(*rest,
              "cameras/default_.03d|./sounds/null_.wav|-|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|"
              "0.000|0.000|0.000|0|0|0|0|0|1|0|1|0|1/1/2/1020|0|160/120/479/359/0/20&40/7|0/1|4096/2/50/0|14815378");
  text_append(*r, *rest);
  text_copy(*text_values.result, *r);
  text_release(rest);
  text_release(r);
  return *text_values.result;
}

TextValue& element_type_name(int32_t type) {
  // The position in this array is the type code, so the empty entry at 4 keeps the later names in
  // step.
  static const char* const names[] = {
      "CAMERA-type element", "3D-SHAPE-type element",  "FLAT-SHAPE-type element", "SHADOW-type element",
      "",                    "SPRITE-type element",    "FRAME-type element",      "BACKGROUND-type element",
      "COUNTER-type element", "TRACK-type element",    "LIGHT-type element",      "VISUAL-type element",
      "BOUNDARY-type element",
  };
  const bool named = type >= 0 && type < int32_t(sizeof names / sizeof names[0]);
  text_assign(*text_values.result, named ? names[type] : "");
  return *text_values.result;
}

int32_t record_type(int32_t e) {
  if (!valid_element(e)) return 0;
  return field_integer(text_values.element_table[e], kFieldType, '|');
}

int32_t record_field_value(int32_t e, int32_t f) {
  if (!valid_element(e) || f < 1) return 0;
  const TextValue& rec = text_values.element_table[e];
  // The radius returns before the type test and the variation step, so it is in thousandths for
  // sprites and counters too, and never varied. "-1.5" gives 1500.
  if (f == kFieldRadius) {
    // The position conversion made positive, in units of 512: millimetres.
    const int64_t t = field_thousandths(rec, f, '|');
    return to_int32(convert_by_range(kFieldPositionX, t < 0 ? -t : t) / 512);
  }
  int64_t v = field_thousandths(rec, f, '|');
  int64_t w;
  if (f >= 29) {
    w = field_thousandths(rec, f + 1, '|');
    if (is_integer_field(f)) {
      // The credits variation is read in the same unit as the credits, so a
      // variation of 1 gives a spread of one credit.
      v /= 1000;
      w /= 1000;
    }
  } else {
    // Variations of the vector fields lie three fields further on: position X is field 5 and its
    // variation field 8.
    w = field_thousandths(rec, f + 3, '|');
  }
  if (reads_plain_integers(e)) {
    // Integer fields were already divided by 1000 above; a second division here would turn most of
    // them into 0.
    if (!is_integer_field(f)) {
      v /= 1000;
      w /= 1000;
    }
  } else {
    v = convert_by_range(f, v);
    w = convert_by_range(f, w);
  }
  // A position of 1 m with variation 0.5 m has v = 512000 and w = 256000, so random gets the
  // bounds 256000 and 768000. The draw happens after conversion, hence in internal units.
  if (elements.start_of_run_variation && w > 0 && f < 31) v = random(to_int32(v - w), to_int32(v + w));
  // Runtime words are 32 bits: a larger value wraps as the word would.
  return int32_t(uint32_t(uint64_t(v)));
}

int record_field_store(int32_t e, int32_t f, int32_t value) {
  // Fields 1 to 4 hold text, so a numeric store is refused for them.
  if (!valid_element(e) || f < 5 || f > kLastRecordField) return 0;
  TextValue* t = text_take();
  if (reads_plain_integers(e) || is_integer_field(f)) {
    text_copy(*t, int_to_text(value));
  } else {
    text_copy(*t, thousandths_to_text(int32_t(uint32_t(uint64_t(convert_back_by_range(f, value))))));
  }
  const int ok = record_field_put(e, f, *t);
  text_release(t);
  return ok;
}

int record_field_put(int32_t e, int32_t f, const TextValue& text) {
  if (!valid_element(e)) return 0;
  // The argument may be the shared result text or lie in the table itself, so it is copied before
  // the record is rewritten.
  TextValue* t = text_take();
  text_copy(*t, text);
  const bool ok = field_put(text_values.element_table[e], f, *t, '|');
  text_release(t);
  return ok ? 1 : 0;
}

int record_insert(const TextValue& record, int32_t b) {
  if (elements.last >= kMaxElements - 1 || b < 0 || b > elements.last + 1) return 0;
  TextValue* r = text_take();
  // The record may itself be an entry of the table, which the shift below would overwrite, so it
  // is copied first.
  text_copy(*r, record);
  // Runs from the top down so that a record is copied before its place is reused. With last = 4
  // and b = 2 the moves are 4 to 5, 3 to 4, 2 to 3.
  for (int32_t i = elements.last; i >= b; --i) text_copy(text_values.element_table[i + 1], text_values.element_table[i]);
  text_copy(text_values.element_table[b], *r);
  text_release(r);
  const int32_t old_last = elements.last;
  ++elements.last;
  // References to the records that moved (old indices b..old_last) follow
  // them. One pass over each list gives the same result as raising j from
  // the highest index down, without raising any reference twice.
  if (b > old_last) return 1;
  // The new record is included in this pass, so its references are taken as indices from before
  // the insertion. With b = 2 and old_last = 4, a reference to 3 becomes 4 and a reference to 1
  // stays.
  for (int32_t i = 0; i <= elements.last; ++i) {
    const int32_t n = parameter_count(i);
    // The count comes from the record text and can be any number, so the loop is also bounded by
    // kMaxParameters.
    for (int32_t k = 0; k < n && k < kMaxParameters; ++k) {
      if (parameter_kind(i, k) != 1) continue;
      const int32_t j = field_integer(parameter_value(i, k), 1, '/');
      if (j >= b && j <= old_last) parameter_int_put(i, k, 3, j + 1);
    }
  }
  return 1;
}

int32_t parameter_count(int32_t e) {
  if (!valid_element(e)) return 0;
  TextValue* list = text_take();
  text_copy(*list, field_get(text_values.element_table[e], kFieldParameters, '|'));
  const int32_t n = field_integer(*list, 1, '/');
  text_release(list);
  return n;
}

TextValue& parameter_value(int32_t e, int32_t k) {
  if (!valid_element(e) || k < 0 || k >= kMaxParameters) {
    text_values.result->len = 0;
    return *text_values.result;
  }
  TextValue* list = text_take();
  text_copy(*list, field_get(text_values.element_table[e], kFieldParameters, '|'));
  // field_get leaves its answer in text_values.result, which is what this function returns; the
  // list sits in a scratch text so that it is not read from the text being written.
  field_get(*list, 3 * k + 3, '/');
  text_release(list);
  return *text_values.result;
}

namespace {

// Sub-field n of the parameter list of element e, as a number; 0 for a bad
// element or parameter number.
int32_t parameter_list_integer(int32_t e, int32_t k, int32_t n) {
  if (!valid_element(e) || k < 0 || k >= kMaxParameters) return 0;
  TextValue* list = text_take();
  text_copy(*list, field_get(text_values.element_table[e], kFieldParameters, '|'));
  const int32_t v = field_integer(*list, n, '/');
  text_release(list);
  return v;
}

}  // namespace

int32_t parameter_kind(int32_t e, int32_t k) { return parameter_list_integer(e, k, 3 * k + 2); }

int32_t parameter_location(int32_t e, int32_t k) { return parameter_list_integer(e, k, 3 * k + 4); }

// Changes only sub-field 1. The kind, value and location entries stay in the list whatever the new
// count is.
int parameter_count_set(int32_t e, int32_t count) {
  TextValue* t = text_take();
  text_copy(*t, int_to_text(count));
  const int ok = parameter_subfield_put(e, 1, *t);
  text_release(t);
  return ok;
}

int parameter_kind_set(int32_t e, int32_t k, int32_t kind) { return parameter_int_put(e, k, 2, kind); }

int parameter_location_set(int32_t e, int32_t k, int32_t location) { return parameter_int_put(e, k, 4, location); }

int parameter_value_set(int32_t e, int32_t k, const TextValue& value) {
  // Checked here because parameter_subfield_put does not check the sub-field number; k = -1 would
  // address sub-field 0.
  if (k < 0 || k >= kMaxParameters) return 0;
  TextValue* t = text_take();
  t->len = 0;
  for (int32_t i = 0; i < value.len && i < kTextCapacity; ++i)
    if (value.bytes[i] != '/' && value.bytes[i] != '|') t->bytes[t->len++] = value.bytes[i];
  const int ok = parameter_subfield_put(e, 3 * k + 3, *t);
  text_release(t);
  return ok;
}

bool parameter_word(int32_t e, int32_t k, int32_t& word) {
  const int32_t kind = parameter_kind(e, k);
  if (kind < 0 || kind > 6) return false;
  TextValue* value = text_take();
  // The value is copied out of the shared result before it is parsed.
  text_copy(*value, parameter_value(e, k));
  const int64_t t = field_thousandths(*value, 1, '|');
  text_release(value);
  switch (kind) {
    case 1: {
      const int64_t index = t / 1000;
      word = index >= 0 && index < kMaxElements ? int32_t(element_ref(int(index))) : 0;
      return true;
    }
    // The field constants here only select a conversion range; no record field is read. A value of
    // "1.5" metres gives the word 768000.
    case 3: word = int32_t(uint32_t(uint64_t(convert_by_range(kFieldPositionX, t)))); return true;
    case 4: word = int32_t(uint32_t(uint64_t(convert_by_range(kFieldRotationX, t)))); return true;
    case 5: word = int32_t(uint32_t(uint64_t(convert_by_range(kFieldVelocityX, t)))); return true;
    case 6: word = int32_t(uint32_t(uint64_t(convert_by_range(kFieldSpinX, t)))); return true;
    default: word = int32_t(t / 1000); return true;  // 0 and 2: integers
  }
}

int32_t parameter_offset(int32_t e, int32_t k) {
  const int32_t location = parameter_location(e, k);
  // Location 0 maps to 768 and 252 to 1020, the last offset where a 4-byte word fits; 253 to 255
  // give -1. Negative locations count back from 768, so -768 is offset 0.
  const int64_t offset = location >= 256 ? location : int64_t(location) + 768;
  if (offset < 0 || offset > int64_t(kRecordSize) - 4) return -1;
  return int32_t(offset);
}
