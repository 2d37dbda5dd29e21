// Switching elements on and off (with their sounds), flags and signals,
// identity and searches, credits and pocket bytes, and the model measures,
// mostly through small compiled brains.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/arena.h"
#include "element_fixture.h"
#include "scene/sound.h"
#include "support/sound_capture.h"
#include "scene/visual.h"

namespace {

using element_test::Brain;
using element_test::ref;

// Every test starts from a fresh world in which element 9 is the last one. The searches that stop
// at the last element and the last_element check depend on that number.
class ElementStateRoutines : public ::testing::Test {
 protected:
  void SetUp() override { element_test::clean_world(9); }
};

std::string fixture(const std::string& name) { return test_support::fixtures_folder() + "pictures/" + name; }

// A search returns the first examined element that was off and also switches it on, so a repeated
// call moves on to the next one. With 1 and 3 on, the first call takes 5 and the same call then
// finds nothing.
TEST_F(ElementStateRoutines, OnListExaminesEveryStepthElementUpToTheLast) {
  // Examined by on_list(element#1, 3, 2): elements 1, 3 and 5.
  for (int i : {1, 3, 7, 8}) element_state(i).flags = kFlagOn;
  // The statements share the On flags, so their order matters. on_range leaves its end out:
  // element#1 to element#1 examines nothing, and element#1 to element#4 examines 1 to 3, where 2
  // is the first one off. The search from 7 takes 9, which leaves nothing for the last call.
  Brain b(
      "var first\nvar again\nvar none\nvar empty\nvar range\nvar wrapped\nvar tail\nvar past\n"
      "first = on_list(element#1, 3, 2)\n"
      "again = on_list(element#1, 3, 2)\n"
      "none = on_list(element#1, 0, 1)\n"
      "empty = on_range(element#1, element#1)\n"
      "range = on_range(element#1, element#4)\n"
      "wrapped = on_range(element#6, element#1)\n"
      "tail = on_list(element#7, 5, 1)\n"
      "past = on_list(element#7, 5, 1)\n");
  b.run();
  EXPECT_EQ(Brain::variable(0), ref(5)) << "the first of 1, 3, 5 that was off";
  EXPECT_EQ(Brain::variable(1), 0) << "all three on";
  EXPECT_EQ(Brain::variable(2), 0);
  EXPECT_EQ(Brain::variable(3), 0);
  EXPECT_EQ(Brain::variable(4), ref(2)) << "elements 1 to 3";
  EXPECT_EQ(Brain::variable(5), ref(6)) << "an end before the start runs to the last element";
  EXPECT_EQ(Brain::variable(6), ref(9)) << "7 and 8 are on, 9 is the last";
  EXPECT_EQ(Brain::variable(7), 0) << "7 to 9 are on; 10 and 11 are past the last element";
  // Element 4 falls between the steps 3 and 5 and is the excluded end of the range 1 to 4, so no
  // call may touch it.
  EXPECT_EQ(element_state(4).flags & kFlagOn, 0u) << "never examined";
  EXPECT_EQ(element_state(10).flags & kFlagOn, 0u) << "past the last element";
}

TEST_F(ElementStateRoutines, OnShowsTheFirstPictureOffAndStatesWorkOnTheFlagWord) {
  ElementState& e = element_test::element_showing(1, 10, 3);
  // The picture is moved off the first one, 10, because otherwise the reset done by on() could not
  // be seen.
  e.current_picture = resource_addr(12);
  // kFlagOn is left out so that the first status reads 0. The four top bits are set to show that
  // flag changes keep bits they were not asked to change.
  e.flags = 0xF0000000u | kFlagVisible | kFlagCollisions;
  // The brain reads each state before the next statement changes it. The bit 64 is read between
  // hide and show, so it must be 0 there although the final flag word has kFlagVisible set again.
  Brain b(
      "var was\nvar is\nvar masked\nvar none\nvar none_state\nvar shown\n"
      "was = status(element#1)\n"
      "on(element#1)\n"
      "is = status(element#1)\n"
      "state_reset(element#1, 1)\n"
      "masked = state(element#1, -1)\n"
      "none = status(0)\n"
      "none_state = state(0, 1)\n"
      "hide(element#1)\n"
      "shown = state(element#1, 64)\n"
      "show(element#1)\n"
      "state_set(element#1, 256)\n");
  b.run();
  EXPECT_EQ(Brain::variable(0), 0);
  EXPECT_EQ(Brain::variable(1), 1);
  EXPECT_EQ(e.current_picture, resource_addr(10)) << "on shows the first picture";
  // A mask of -1 returns the whole flag word. Bit 31 makes it negative as a brain variable, hence
  // the cast before comparing.
  EXPECT_EQ(uint32_t(Brain::variable(2)), 0xF0000000u | kFlagVisible | kFlagCollisions)
      << "state_reset(e, 1) clears bit 0 only; bits 28 to 31 stay";
  EXPECT_EQ(Brain::variable(3), 0);
  EXPECT_EQ(Brain::variable(4), 0);
  EXPECT_EQ(Brain::variable(5), 0);
  EXPECT_EQ(e.flags, 0xF0000000u | kFlagVisible | kFlagCollisions | kFlagBoxCollisions);
}

// The routines are called directly here, each with the full five arguments; the ones a routine
// does not need are passed as 0.
TEST_F(ElementStateRoutines, SignalsCreditsIdentifiersAndIndices) {
  using namespace routines;
  ElementState& e = element_state(2);
  EXPECT_EQ(signal_set(ref(2), 0x81, 0, 0, 0), 0x81);
  // signal returns the signals under the mask: 0x81 & 0x80 is 0x80. Resetting 0x80 afterwards must
  // leave bit 0 alone, so the word ends as 1.
  EXPECT_EQ(signal(ref(2), 0x80, 0, 0, 0), 0x80);
  signal_reset(ref(2), 0x80, 0, 0, 0);
  EXPECT_EQ(e.signals, 1u);
  EXPECT_EQ(credits_set(ref(2), 10, 0, 0, 0), 10);
  // score_add is a second instruction name that leads to the same routine as credits_add.
  EXPECT_EQ(instruction_row(instruction_find("score_add")).routine, Routine(credits_add));
  // Credits are signed and are not held at zero: 10 - 15 gives -5.
  EXPECT_EQ(credits_add(ref(2), -15, 0, 0, 0), -5);
  EXPECT_EQ(credits(ref(2), 0, 0, 0, 0), -5);
  element_id_set(ref(2), 0x30, 0, 0, 0);
  EXPECT_EQ(element_id(ref(2), 0, 0, 0, 0), 0x30);
  // The index counts from the given element, not from the start: 2 + 3 is element 5. The limit is
  // the record table and not the last element, so 252 is accepted while 2 + 254 = 256 and 2 - 3 =
  // -1 give 0.
  EXPECT_EQ(element_index(ref(2), 3, 0, 0, 0), ref(5));
  EXPECT_EQ(element_index(ref(2), 250, 0, 0, 0), ref(252)) << "past the last element of the project";
  EXPECT_EQ(element_index(ref(2), 254, 0, 0, 0), 0) << "outside the records";
  EXPECT_EQ(element_index(ref(2), -3, 0, 0, 0), 0);
  EXPECT_EQ(first_element(0, 0, 0, 0, 0), ref(0));
  EXPECT_EQ(last_element(0, 0, 0, 0, 0), ref(9));
  // Anything that is not a record reference is refused.
  for (int32_t bad : {0, ref(2) + 4, ref(0) - 1024, int32_t(0x7FFFFFFF)}) {
    EXPECT_EQ(credits_set(bad, 1, 0, 0, 0), 0);
    EXPECT_EQ(state_set(bad, -1, 0, 0, 0), 0);
    EXPECT_EQ(signal(bad, -1, 0, 0, 0), 0);
    EXPECT_EQ(element_index(bad, 1, 0, 0, 0), 0);
  }
}

// The type is read from the tag of the resource the element currently shows, so the same element
// changes type when its slot is tagged anew.
TEST_F(ElementStateRoutines, TypeComesFromTheResourceTag) {
  // A real sprite: type 3, not its element type code 5.
  load_sprite(make_text(fixture("tree.pcx")), 4);
  element_test::element_showing(1, 4);
  Brain b("var t\nt = type(element#1)\n");
  b.run();
  EXPECT_EQ(Brain::variable(0), 3);

  // Each tag is paired with the type number expected for it. Type 3 is missing because the sprite
  // above covers it, and the last tag is an unknown one that must give -1.
  const struct {
    const char* tag;
    int32_t type;
  } kinds[] = {{"d30.", 0}, {"d3a.", 1}, {"d3b.", 2}, {"d3f.", 4}, {"d3g.", 5}, {"d3h.", 6},
               {"d3i.", 7}, {"d3l.", 8}, {"d3v.", 9}, {"d3m.", 10}, {"d3x.", 11}, {"d3q.", -1}};
  for (const auto& k : kinds) {
    element_test::tag_slot(20, k.tag);
    element_test::element_showing(2, 20);
    EXPECT_EQ(routines::type(ref(2), 0, 0, 0, 0), k.type) << k.tag;
  }
  // Four bytes past the start of the entry is not the address of any entry, so no tag may be read
  // there.
  element_state(2).current_picture = resource_addr(20) + 4;
  EXPECT_EQ(routines::type(ref(2), 0, 0, 0, 0), -1) << "word 0 is no resource entry";
}

TEST_F(ElementStateRoutines, PocketBytesWrapAndStayInsideTheRecord) {
  // Pockets are single bytes: 10 + 300 = 310, and 310 - 256 leaves 54. Storing 511 keeps its low
  // byte, 255.
  element_state(1).pockets[0] = 10;
  Brain b(
      "var after\nvar last\nvar outside\n"
      "pocket_add(element#1, 0, 300)\n"
      "after = pocket(element#1, 0)\n"
      "pocket_set(element#1, 843, 511)\n"
      "last = pocket(element#1, 843)\n"
      "pocket_set(element#1, 844, 7)\n"
      "outside = pocket(element#1, 844)\n"
      "pocket_set(element#1, -1, 7)\n");
  // The neighbouring record is copied before the brain runs. Pocket 843 is byte 1023 of the
  // record, so pocket 844 would be the first byte of element 2, and a write there would show in
  // the comparison.
  std::vector<uint8_t> next(kRecordSize);
  std::memcpy(next.data(), &element_state(2), kRecordSize);
  b.run();
  EXPECT_EQ(Brain::variable(0), 54) << "10 + 300 wraps at 256";
  EXPECT_EQ(Brain::variable(1), 255) << "the low 8 bits";
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&element_state(1))[1023], 255) << "pocket 843 is the record's last byte";
  EXPECT_EQ(Brain::variable(2), 0);
  EXPECT_EQ(std::memcmp(next.data(), &element_state(2), kRecordSize), 0) << "the next record is untouched";
}

TEST_F(ElementStateRoutines, NearestAndRandomElementsAmongThoseOnWithAMatchingIdentifier) {
  // Positions are in millimetres along x and are scaled by 512 below. Each distractor fails for
  // one reason: 4 is near but off, 7 is near but has another identifier bit, and 6 has no
  // identifier at all.
  const struct {
    int index;
    int32_t x;
    uint32_t id;
    bool on;
  } world[] = {{1, 0, 1, true},       {2, 5000, 2, true},  {3, -5000, 2, true}, {4, 100, 2, false},
               {5, -3000, 4, true},   {6, 5000, 0, true},  {7, 40, 8, true}};
  for (const auto& w : world) {
    ElementState& e = element_state(w.index);
    e.position[0] = w.x * 512;
    e.element_id = w.id;
    e.flags = w.on ? uint32_t(kFlagOn) : 0u;
  }
  // The second argument is a mask of identifier bits, and one common bit is enough. Mask 6 accepts
  // identifiers 2 and 4, so 2, 3 and 5 compete and 5 wins at 3000 against 5000.
  Brain b(
      "var nearest\nvar tie\nvar none\nvar self\n"
      "nearest = nearest_element(element#1, 6)\n"
      "tie = nearest_element(element#1, 2)\n"
      "none = nearest_element(element#1, 16)\n"
      "self = nearest_element(element#1, 1)\n");
  b.run();
  EXPECT_EQ(Brain::variable(0), ref(5)) << "5 is nearest with bit 2; 4 is nearer but off; 7 has neither bit";
  EXPECT_EQ(Brain::variable(1), ref(2)) << "2 and 3 tie at 5000: the first in element order wins";
  EXPECT_EQ(Brain::variable(2), 0) << "no element that is on has bit 4";
  EXPECT_EQ(Brain::variable(3), 0) << "e itself does not count";

  // Every identifier bit counts for random_element: 2, 3, 5 and 7 (1 is e,
  // 4 is off, 6 has no identifier).
  std::set<int32_t> seen;
  // With four candidates, 400 draws make it practically certain that each turns up, while a wrong
  // one would add an extra member to the set.
  for (int k = 0; k < 400; ++k) seen.insert(routines::random_element(ref(1), 0, 0, 0, 0));
  EXPECT_EQ(seen, (std::set<int32_t>{ref(2), ref(3), ref(5), ref(7)}));
  // Elements 1 and 6 stay on, but 1 is the asking element and 6 has identifier 0, so no candidate
  // is left.
  for (int i : {2, 3, 5, 7}) element_state(i).flags = 0;
  EXPECT_EQ(routines::random_element(ref(1), 0, 0, 0, 0), 0);
}

TEST_F(ElementStateRoutines, BottomOfModelsAndVisualsAndDimensionWords) {
  ElementState& model = element_test::element_showing(1, 30);
  element_test::tag_slot(30, "d3x.");
  // The six words are x, y, z of one corner and then of the opposite one, in millimetres. bottom
  // takes the fifth, -500, and dimension_abs numbers them from 1, so 7 is out of range.
  const int32_t box[6] = {100, 200, 300, -400, -500, -600};
  std::memcpy(model.dimension, box, sizeof box);
  EXPECT_EQ(routines::bottom(ref(1), 0, 0, 0, 0), -500 * 512);
  for (int n = 1; n <= 6; ++n)
    EXPECT_EQ(routines::dimension_abs(ref(1), n, 0, 0, 0), std::abs(box[n - 1]) * 512) << n;
  EXPECT_EQ(routines::dimension_abs(ref(1), 7, 0, 0, 0), 0);

  // A visual frame with two vertices (thousandths of a metre).
  element_test::tag_slot(31, "d3v.");
  VisualFrameEntry& v = *visual_frame_entry(31);
  // The frame entry holds an arena address for its vertices, so they are taken from the slot
  // buffer and not from a local array.
  VisualVertex* vertices = reinterpret_cast<VisualVertex*>(slot_buffer_take(2 * sizeof(VisualVertex)));
  vertices[0] = {0, -100, 0};
  vertices[1] = {0, 50, 200};
  v.vertices = arena_addr(vertices);
  v.vertex_count = 2;
  ElementState& visual = element_test::element_showing(2, 31);
  EXPECT_EQ(routines::bottom(ref(2), 0, 0, 0, 0), -100 * 512);
  visual.scale_y = 3000;
  EXPECT_EQ(routines::bottom(ref(2), 0, 0, 0, 0), -300 * 512) << "scaled on y";
  // A scale of 1000 means unscaled. It is put back so that the rotation check below measures the
  // turn alone.
  visual.scale_y = 1000;
  // The turn moves the vertex with z = 200 to y = -200, below the one that was lowest before, so
  // bottom must rotate all vertices before comparing them.
  visual.rotation[0] = 46080;  // a quarter turn about x takes z into -y
  EXPECT_EQ(routines::bottom(ref(2), 0, 0, 0, 0), -200 * 512);
  v.vertex_count = 0;
  EXPECT_EQ(routines::bottom(ref(2), 0, 0, 0, 0), INT32_MAX) << "no vertices";
}

// ---- On and off with the element's sound -------------------------------------

// An 8-bit mono wave of 30 seconds, long enough to play through the test.
std::string long_wave() {
  const uint32_t rate = 11025, samples = rate * 30;
  std::string w = "RIFF";
  // RIFF numbers are little-endian, so the bytes are written from the lowest up, whatever the byte
  // order of the host.
  auto put32 = [&w](uint32_t v) {
    for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&w](uint32_t v) {
    w += char(v & 0xFF);
    w += char((v >> 8) & 0xFF);
  };
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
  // data chunk's header make 36, plus the samples.
  put32(36 + samples);
  w += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(rate);
  // The byte rate equals the sample rate because one mono sample takes one byte.
  put32(rate);
  put16(1);
  put16(8);
  w += "data";
  put32(samples);
  // A square wave of 50 samples a period, about 220 Hz, swinging 32 either side of 128, the silent
  // level of 8-bit sound.
  for (uint32_t i = 0; i < samples; ++i) w += char(i % 50 < 25 ? 96 : 160);
  return w;
}

// A record whose sound is the file, with the once flag (field 39 sub-field 4).
std::string sound_record(const std::string& wave, bool once) {
  std::string r = "S|a|" + wave;
  // The wave name is field 3. These 35 bars open the empty fields 4 to 38, so the next bar starts
  // field 39; a different count would shift the sound settings into another field.
  for (int f = 4; f <= 38; ++f) r += "|";
  return r + "|4096/1/-/" + (once ? "1" : "0") + "/0|";
}

TEST_F(ElementStateRoutines, OffLeavesASoundThatPlaysOnceAndOnRestartsTheSound) {
  sound_capture::capture_setup();
  sound_system_start((1u << 9) | (1u << 11));  // sound and mixing NORMAL
  if (!sound_system_present()) GTEST_SKIP() << "no sound device";
  const std::string wave = test_support::temp_folder() + "tone.wav";
  test_support::write_file(wave, long_wave());
  text_assign(text_values.element_table[1], sound_record(wave, true));
  text_assign(text_values.element_table[2], sound_record(wave, false));
  // The brain's variables keep their values between runs, so each run carries out one phase. The
  // increment stands last so that a run cannot fall through into the next phase.
  Brain b(
      "var phase\n"
      "if phase = 0\n  on(element#1)\n  on(element#2)\nendif\n"
      "if phase = 1\n  off(element#1)\n  off(element#2)\nendif\n"
      "if phase = 2\n  on(element#2)\nendif\n"
      "phase = phase + 1\n");
  for (int i : {1, 2}) {
    ElementState& e = element_test::element_showing(i, 10 * i, 2);
    // The flags are set before the sound is loaded, since loading adds kFlagSoundOnce and a later
    // assignment would wipe it out.
    e.flags = kFlagVisible;
    sound_load_element(i);
    e.current_picture = resource_addr(10 * i + 1);
  }
  ASSERT_TRUE(element_has_sound(1) && element_has_sound(2));
  ASSERT_NE(element_state(1).flags & kFlagSoundOnce, 0u);

  b.run();
  EXPECT_TRUE(element_sound_playing(1));
  EXPECT_TRUE(element_sound_playing(2));
  EXPECT_EQ(element_state(2).current_picture, resource_addr(20)) << "on shows the first picture";
  b.run();
  EXPECT_EQ(element_state(1).flags & kFlagOn, 0u);
  EXPECT_TRUE(element_sound_playing(1)) << "a sound that plays once runs to its end";
  EXPECT_FALSE(element_sound_playing(2)) << "a looping sound stops with its element";
  // The picture is moved on again so that the third run shows both effects of on(): the sound
  // restarts and the first picture returns.
  element_state(2).current_picture = resource_addr(21);
  b.run();
  EXPECT_TRUE(element_sound_playing(2)) << "on starts the sound again";
  EXPECT_EQ(element_state(2).current_picture, resource_addr(20));
  sound_system_stop();
}

}  // namespace
