// Element records: the default camera, the text <-> internal conversions,
// the start-of-run variation, record insertion and the brain parameters.
#include <set>
#include <string>

#include "project/project_fixture.h"

using ElementRecord = ProjectFixture;

// Fields are numbered from 1 and parted by "|". The default camera ends after field 40, so field
// 42 is absent and reads 0 instead of failing. Other tests lean on this shape, because make_record
// starts from the same text and replaces fields in it.
TEST_F(ElementRecord, DefaultCameraHasFortyFieldsAndNaturalScale) {
  set_records({text_string(default_camera_record())});
  EXPECT_EQ(field_count(text_values.element_table[0], '|'), 40);
  EXPECT_EQ(field(0, kFieldAspect), base + "cameras/default_.03d");
  EXPECT_EQ(field(0, kFieldSound), "./sounds/null_.wav");
  EXPECT_EQ(field(0, kFieldBrain), "-");
  EXPECT_EQ(field(0, kFieldParameters), "1/1/2/1020");
  EXPECT_EQ(field(0, kFieldArea), "160/120/479/359/0/20&40/7");
  EXPECT_EQ(field(0, kFieldSignature), "14815378");
  EXPECT_EQ(record_type(0), kTypeCamera);
  EXPECT_EQ(record_field_value(0, kFieldElementId), 1);
  EXPECT_EQ(record_field_value(0, kFieldFlags), 1);
  // Field 42 is missing: scale 0, which scene set-up reads as 1.000.
  EXPECT_EQ(record_field_value(0, kFieldScaleX), 0);
}

// Reads a field, stores the number it gave and compares the text that comes out. The store writes
// a normal form and not the old text: "7.9" reads as 7 and comes back as "7", while "1.5" comes
// back as "1.500".
TEST_F(ElementRecord, ConvertsEachFieldRangeAndBack) {
  struct Case {
    int type, field;
    const char* text;
    int32_t internal;
    const char* written;
  };
  // The numbers follow from the units. A metre is 512000, so 1.5 gives 768000; a degree is 512, so
  // 90 gives 46080. Rates count per thirtieth of a second: 512000 / 30 rounds to 17067, and 10
  // turns a minute are 60 degrees a second, 2 degrees a step, 2 * 512 = 1024. Sprites and counters
  // hold whole numbers in the position fields, which is why each case carries its type.
  const Case cases[] = {
      {kTypeVisual, 5, "1.5", 768000, "1.500"},         // metres
      {kTypeVisual, 7, "-2.25", -1152000, "-2.250"},
      {kTypeVisual, 11, "90", 46080, "90.000"},         // degrees
      {kTypeVisual, 13, "-90", -46080, "-90.000"},
      {kTypeVisual, 17, "1", 17067, "1.000"},           // metres per second
      {kTypeVisual, 24, "10", 1024, "10.000"},          // revolutions per minute
      {kTypeVisual, 29, "7.9", 7, "7"},                 // credits: integer, truncated
      {kTypeVisual, 31, "-3.7", -3, "-3"},
      {kTypeVisual, 42, "1.25", 1250, "1.250"},         // scale: thousandths
      {kTypeVisual, 5, "abc", 0, "0.000"},              // not a number reads 0
      {kTypeSprite, 5, "100", 100, "100"},              // pixels, not 51,200,000 units
      {kTypeSprite, 11, "45.9", 45, "45"},
      {kTypeCounter, 6, "12.7", 12, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("field ") + std::to_string(c.field) + " = " + c.text);
    set_records({make_record({{kFieldType, std::to_string(c.type)}, {c.field, c.text}})});
    const int32_t fields = field_count(text_values.element_table[0], '|');
    const int32_t v = record_field_value(0, c.field);
    EXPECT_EQ(v, c.internal);
    ASSERT_EQ(record_field_store(0, c.field, v), 1);
    EXPECT_EQ(field(0, c.field), c.written);
    EXPECT_EQ(field_count(text_values.element_table[0], '|'), fields);
  }
}

// The sign is dropped and the unit is a thousandth, so "-2.5" gives 2500. Type 5 is the sprite,
// whose position is in whole pixels, yet its radius keeps the thousandths: "0.75" gives 750, not
// 0.
TEST_F(ElementRecord, RadiusIsPositiveMillimetres) {
  set_records({make_record({{kFieldRadius, "-2.5"}})});
  EXPECT_EQ(record_field_value(0, kFieldRadius), 2500);
  set_records({make_record({{kFieldType, "5"}, {kFieldRadius, "0.75"}})});
  EXPECT_EQ(record_field_value(0, kFieldRadius), 750);
}

TEST_F(ElementRecord, StoreRoundsPositionsDownAndRefusesBadFields) {
  set_records({make_record({})});
  // A thousandth of a metre is 512 units, and the store rounds down to a full one. So -1 becomes
  // -0.001, while 511, one unit short, becomes 0.000.
  ASSERT_EQ(record_field_store(0, kFieldPositionX, -1), 1);
  EXPECT_EQ(field(0, kFieldPositionX), "-0.001");  // shifted right: toward minus infinity
  ASSERT_EQ(record_field_store(0, kFieldPositionX + 1, 511), 1);
  EXPECT_EQ(field(0, kFieldPositionX + 1), "0.000");
  // A field past the end pads the record.
  ASSERT_EQ(record_field_store(0, 44, 2000), 1);
  // The record had 40 fields. Storing field 44 adds 41 to 43 as empty ones and stops there, with
  // no separator after the last.
  EXPECT_EQ(field_count(text_values.element_table[0], '|'), 44);
  EXPECT_EQ(field(0, 41), "");
  EXPECT_EQ(field(0, 44), "2.000");
  // Text fields, unknown fields and indices outside the table are not touched.
  const std::string before = record(0);
  EXPECT_EQ(record_field_store(0, kFieldBrain, 5), 0);
  EXPECT_EQ(record_field_store(0, 51, 5), 0);
  EXPECT_EQ(record_field_store(256, 5, 5), 0);
  EXPECT_EQ(record_field_store(-1, 5, 5), 0);
  EXPECT_EQ(record(0), before);
  EXPECT_EQ(record_field_value(300, 5), 0);
}

TEST_F(ElementRecord, AFieldWriteThatWouldPassTheCapacityChangesNothing) {
  // The new name replaces the default one of 6 characters, so adding 6 to the room left up to 1020
  // makes the record exactly 1020 characters long. The longer texts below then no longer fit.
  const std::string name(1020 - text_string(default_camera_record()).size() + 6, 'n');
  set_records({make_record({{kFieldName, name}})});
  ASSERT_EQ(record(0).size(), 1020u);
  const std::string before = record(0);
  EXPECT_EQ(record_field_store(0, kFieldPositionX, 512000 * 100), 0);  // "100.000" is longer than "0"
  EXPECT_EQ(record_field_put(0, 45, make_text("1")), 0);
  EXPECT_EQ(record(0), before);
  EXPECT_EQ(record_field_store(0, kFieldPositionX, 512000), 0);         // "1.000" is longer too
  EXPECT_EQ(record_field_put(0, kFieldPositionX, make_text("7")), 1);   // same length fits
  EXPECT_EQ(field(0, kFieldPositionX), "7");
}

// An amount in a companion field widens the value to both sides: 10 metres with 2 gives 5120000
// plus or minus 1024000. The companion is three fields on for positions and angles, and the next
// field for credits. It counts while start_of_run_variation is set; otherwise the exact value is
// read.
TEST_F(ElementRecord, VariationAppliesOnlyWhileARunStarts) {
  struct Case {
    std::vector<std::pair<int, std::string>> fields;
    int field;
    int32_t exact, lo, hi;
  };
  const Case cases[] = {
      {{{5, "10"}, {8, "2"}}, 5, 5120000, 4096000, 6144000},                     // 8 to 12 metres
      {{{kFieldType, "5"}, {6, "100"}, {9, "5"}}, 6, 100, 95, 105},            // sprite pixels
      {{{29, "5"}, {30, "1"}}, 29, 5, 4, 6},                                     // credits, same unit
      {{{11, "90"}, {14, "-10"}}, 11, 46080, 46080, 46080},                     // negative: none
      {{{31, "3"}, {32, "2"}}, 31, 3, 3, 3},                                     // field 31 and up: none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("field " + std::to_string(c.field));
    set_records({make_record(c.fields)});
    elements.start_of_run_variation = false;
    EXPECT_EQ(record_field_value(0, c.field), c.exact);
    elements.start_of_run_variation = true;
    std::set<int32_t> seen;
    for (uint32_t tick = 0; tick < 64; ++tick) {
      // Each round gives the random source another counter value, so that the reads can differ and
      // the check on seen means something.
      random_state.pump_counter = tick * 7919u;
      const int32_t v = record_field_value(0, c.field);
      EXPECT_GE(v, c.lo);
      EXPECT_LE(v, c.hi);
      seen.insert(v);
    }
    if (c.lo != c.hi) {
      EXPECT_GT(seen.size(), 1u) << "the variation never varied";
    }
    elements.start_of_run_variation = false;
  }
  // The fixture does not reset this counter, so the test sets it to 0 itself.
  random_state.pump_counter = 0;
}

TEST_F(ElementRecord, TypeNamesAsTheEditorsShowThem) {
  EXPECT_EQ(text_string(element_type_name(0)), "CAMERA-type element");
  EXPECT_EQ(text_string(element_type_name(1)), "3D-SHAPE-type element");
  EXPECT_EQ(text_string(element_type_name(5)), "SPRITE-type element");
  EXPECT_EQ(text_string(element_type_name(8)), "COUNTER-type element");
  EXPECT_EQ(text_string(element_type_name(12)), "BOUNDARY-type element");
  for (int none : {4, 13, 14, -1}) EXPECT_EQ(text_string(element_type_name(none)), "") << none;
}

TEST_F(ElementRecord, BrainParametersReadAndWriteField35) {
  // The field holds the count, then kind, value and location for each parameter. Here the count is
  // 2; the first parameter is kind 2, value " 3" with its space kept, location 1020, and the
  // second is 1, 2, 8.
  set_records({make_record({{kFieldParameters, "2/2/ 3/1020/1/2/8"}})});
  EXPECT_EQ(parameter_count(0), 2);
  EXPECT_EQ(parameter_kind(0, 0), 2);
  EXPECT_EQ(text_string(parameter_value(0, 0)), " 3");
  EXPECT_EQ(parameter_location(0, 0), 1020);
  EXPECT_EQ(parameter_kind(0, 1), 1);
  EXPECT_EQ(parameter_location(0, 1), 8);
  EXPECT_EQ(text_string(parameter_value(0, 5)), "");  // past the list: empty, 0

  // A "|" would end the field and a "/" would end the value, so both are taken out and "456" is
  // stored.
  ASSERT_EQ(parameter_value_set(0, 0, make_text("4|5/6")), 1);  // separators dropped
  ASSERT_EQ(parameter_kind_set(0, 2, 3), 1);                   // past the end: padded
  ASSERT_EQ(parameter_value_set(0, 2, make_text("1.5")), 1);
  ASSERT_EQ(parameter_location_set(0, 2, 12), 1);
  ASSERT_EQ(parameter_count_set(0, 3), 1);
  EXPECT_EQ(field(0, kFieldParameters), "3/2/456/1020/1/2/8/3/1.5/12");
  EXPECT_EQ(field(0, kFieldType), "0");  // the rest of the record is untouched
  EXPECT_EQ(field_count(text_values.element_table[0], '|'), 40);
  EXPECT_EQ(parameter_kind_set(0, 129, 1), 0);
}

TEST_F(ElementRecord, ParameterWordsAndOffsetsByKind) {
  // Six triples, numbered from 0. The kind decides how the value becomes a word: kind 3 scales
  // like a position, 4 like an angle, 6 like a turning rate, 1 gives an element reference and 2
  // the plain number.
  set_records({make_record({{kFieldParameters, "6/2/ 3/1020/1/2/8/3/1.5/1016/4/90/300/7/ 0/1022/6/10/-800"}})});
  struct Case {
    int k;
    bool converts;
    int32_t word, offset;
  };
  // Word and offset are judged apart. Parameter 5 has a usable value, but its location -800 gives
  // offset -1. Parameter 1 has location 8, which becomes 768 + 8 = 776.
  const Case cases[] = {
      {0, true, 3, 1020},
      {1, true, int32_t(element_ref(2)), 776},  // small locations are in the area at 768
      {2, true, 768000, 1016},
      {3, true, 46080, 300},
      {4, false, 0, -1},  // a brain constant; 1022 is past the record's last word
      {5, true, 1024, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("parameter " + std::to_string(c.k));
    int32_t word = 0;
    EXPECT_EQ(parameter_word(0, c.k, word), c.converts);
    if (c.converts) {
      EXPECT_EQ(word, c.word);
    }
    EXPECT_EQ(parameter_offset(0, c.k), c.offset);
  }
  set_records({make_record({{kFieldParameters, "1/1/256/1020"}})});
  int32_t word = -1;
  ASSERT_TRUE(parameter_word(0, 0, word));
  EXPECT_EQ(word, 0);  // not an element index
}

TEST_F(ElementRecord, InsertMovesRecordsAndKeepsReferences) {
  set_records({
      make_record({{kFieldName, "A"}, {kFieldParameters, "2/1/0/1020/2/2/1016"}}),  // kind 2: a plain 2
      make_record({{kFieldName, "B"}, {kFieldParameters, "1/1/9/1020"}}),            // names no element
      make_record({{kFieldName, "C"}, {kFieldParameters, "1/1/1/1020"}}),
      make_record({{kFieldName, "D"}, {kFieldParameters, "2/1/2/1020/1/3/1016"}}),
  });
  const std::string added = make_record({{kFieldName, "New"}, {kFieldParameters, "1/1/3/1020"}});
  // The elements from 1 on move up, and kind 1 values that name them rise by one. This covers the
  // inserted record too: its 3 meant D under the old numbering and becomes 4. The 0 in A lies
  // before the gap and stays.
  ASSERT_EQ(record_insert(make_text(added), 1), 1);
  ASSERT_EQ(elements.last, 4);
  const char* names[] = {"A", "New", "B", "C", "D"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(field(i, kFieldName), names[i]);
  EXPECT_EQ(field(0, kFieldParameters), "2/1/0/1020/2/2/1016");
  EXPECT_EQ(field(1, kFieldParameters), "1/1/4/1020");  // still D
  EXPECT_EQ(field(2, kFieldParameters), "1/1/9/1020");
  EXPECT_EQ(field(3, kFieldParameters), "1/1/2/1020");  // still B
  EXPECT_EQ(field(4, kFieldParameters), "2/1/3/1020/1/4/1016");  // C and D, each raised once

  // Appending moves nothing and changes no reference.
  ASSERT_EQ(record_insert(make_text(make_record({{kFieldName, "E"}})), 5), 1);
  EXPECT_EQ(field(1, kFieldParameters), "1/1/4/1020");
  // The last element is now 5, so 6 would be the place to append and 7 would leave a hole.
  EXPECT_EQ(record_insert(make_text(added), 7), 0);
  EXPECT_EQ(record_insert(make_text(added), -1), 0);
  EXPECT_EQ(elements.last, 5);
}

TEST_F(ElementRecord, InsertIntoAFullTableChangesNothing) {
  for (int i = 0; i < 256; ++i) text_assign(text_values.element_table[i], "E" + std::to_string(i) + "|||");
  elements.last = 255;
  // A marker in the slot behind the full table: if the records were moved before the refusal,
  // element 255 would overwrite it.
  text_assign(text_values.element_table[256], "spare");
  EXPECT_EQ(record_insert(make_text("X"), 0), 0);
  EXPECT_EQ(elements.last, 255);
  EXPECT_EQ(record(0), "E0|||");
  EXPECT_EQ(record(256), "spare");
}
