// The collision engine and its instructions: sphere and turned-box contact,
// channel colours, the pair list and its room, the per-tic pass with its
// collision words and hit values, channels changed at run time, the word
// combinations, the two-element bounces, the area test and the radii.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/arena.h"
#include "core/math_tables.h"
#include "element_fixture.h"
#include "simulation/collisions.h"
#include "ui/ui.h"

namespace {

using element_test::ref;
using element_test::tag_slot;

// Each test works on the shared arena, collision table and element records. The fixture saves the
// arena's fill mark and the table, starts the test with an empty table and no pair list, and
// restores both afterwards. Tests place elements, write channels, then call collision_init to
// build the list and collision_pass to run one tic.
class Collisions : public ::testing::Test {
 protected:
  // The fill mark and the table are copied before anything changes them. Clearing the table puts
  // all pairs on channel 0, which means no collision, so a test lists just the pairs it needs.
  void SetUp() override {
    saved_fill_ = arena_state.data_area_fill;
    std::memcpy(saved_table_, area_base(Area::collision_table), sizeof saved_table_);
    area_clear(Area::collision_table);
    element_test::clean_world(2);
    // With no list and no room recorded, the next collision_init has to take fresh space from the
    // data area instead of reusing a list from an earlier test.
    collision_state.pair_list = nullptr;
    collision_state.pair_list_room = 0;
  }
  // The list lies in the data area above the saved fill mark. Its pointer and room are dropped
  // together with the mark, since later allocations may reuse that space.
  void TearDown() override {
    collision_state.pair_list = nullptr;
    collision_state.pair_list_room = 0;
    arena_state.data_area_fill = saved_fill_;
    std::memcpy(area_base(Area::collision_table), saved_table_, sizeof saved_table_);
  }
  // Element i on and in collisions at (x, y, z) millimetres, a box of ±half
  // millimetres, with its identifier bits; a visual ("d3v.") in slot i.
  static ElementState& place(int i, int32_t x, int32_t y, int32_t z, int32_t radius, uint32_t id = 0,
                             int32_t half = 500) {
    ElementState& e = element_test::element_showing(i, i);
    tag_slot(i, "d3v.");
    // Positions are stored in 1/512 millimetre while radii and box sizes stay in whole
    // millimetres, so x must stay within about ±4,194,303 before the product passes 32 bits.
    e.position[0] = x * 512, e.position[1] = y * 512, e.position[2] = z * 512;
    e.radius = radius;
    e.element_id = id;
    e.flags |= kFlagCollisions;
    box(e, half, half, half);
    return e;
  }
  // The three positive half sizes come first, then the three negative ones, giving two opposite
  // corners around the element's centre. Calling it after place() replaces the cube that place()
  // set.
  static void box(ElementState& e, int32_t hx, int32_t hy, int32_t hz) {
    const int32_t d[6] = {hx, hy, hz, -hx, -hy, -hz};
    std::memcpy(e.dimension, d, sizeof d);
  }
  // Writes the byte at row i, column j directly, unlike collision_map_set, and so does not rebuild
  // the pair list. Call it before collision_init, with i below j, for the pair to be seen.
  static void channel(int i, int j, uint8_t c) { area_base(Area::collision_table)[256 * i + j] = c; }
  static ElementState& rec(int i) { return element_state(i); }

  uint32_t saved_fill_ = 0;
  // One byte for each row and column of 256 elements: 256 * 256 = 65536.
  uint8_t saved_table_[65536];
};

TEST_F(Collisions, SpheresAreRejectedAxisByAxisThenByDistance) {
  // The integer root of 2,000,000 is 1414. Radii of 714 and 700 reach exactly that and touch; 713
  // and 700 do not. The axis test passes in both cases, since 1000 is below the reach, so the
  // distance decides.
  const int32_t diagonal = int32_t(isqrt(1000u * 1000u * 2));  // the integer distance of (1000, 0, 1000)
  struct Case {
    const char* what;
    int32_t dx, dz, r1, r2;
    bool touch;
  };
  // The two stages treat equality differently: an axis difference equal to the reach is rejected,
  // while a total distance equal to the reach is a touch.
  for (const Case& c : {Case{"1.4 m on x, radii 1 m and 0.5 m", 1400, 0, 1000, 500, true},
                        Case{"1.5 m on x: equal reach fails the axis test", 1500, 0, 1000, 500, false},
                        Case{"on the diagonal at exactly the reach", 1000, 1000, diagonal - 700, 700, true},
                        Case{"on the diagonal one millimetre beyond", 1000, 1000, diagonal - 701, 700, false}}) {
    ElementState& a = place(0, 0, 0, 0, c.r1);
    ElementState& b = place(1, c.dx, 0, c.dz, c.r2);
    EXPECT_EQ(pair_touches(a, b), c.touch) << c.what;
    EXPECT_EQ(routines::collision_check(ref(0), ref(1), 0, 0, 0), c.touch ? -1 : 0) << c.what;
  }
}

TEST_F(Collisions, CoarseDistanceSaturatesSoFarElementsNeverTouch) {
  ElementState& a = place(0, 0, 0, 0, 1000000000);
  // Each square is 1.6 billion, and the three add up to 4.8 billion, past the 32-bit limit of
  // about 4.29 billion. The radii reach 2,000,000,000, still below INT32_MAX, so a saturated
  // distance is beyond even this reach.
  ElementState& b = place(1, 40000, 40000, 40000, 1000000000);  // each square fits 32 bits, the sum does not
  EXPECT_EQ(coarse_distance(a, b), INT32_MAX);
  EXPECT_FALSE(pair_touches(a, b));
  b.position[0] = b.position[1] = 0;
  // 70000 squared is 4.9 billion. Had it wrapped, the distance would look short and the two would
  // seem to touch.
  b.position[2] = 70000 * 512;  // one square alone passes 32 bits
  EXPECT_EQ(coarse_distance(a, b), INT32_MAX);
  b.position[2] = 3000 * 512;
  EXPECT_EQ(coarse_distance(a, b), int32_t(isqrt(3000u * 3000u)));
  // Positions at both ends of the range are far apart, not near.
  a.position[0] = INT32_MAX, b.position[0] = INT32_MIN, b.position[2] = 0;
  // The positions differ by 2^32 - 1 units, which a 32-bit subtraction would turn into -1, making
  // the two look like neighbours. The radii drop to 100 so that the reach of 200 is far below the
  // real gap of about 8.4 million millimetres.
  a.radius = b.radius = 100;
  EXPECT_FALSE(pair_touches(a, b));
}

// Contact needs overlapping heights and a corner of one footprint inside the other. Rows give the
// second element's place and turn, then the half sizes of both boxes.
TEST_F(Collisions, BoxFootprintsTurnWithTheYRotation) {
  struct Case {
    const char* what;
    int32_t x2, y2, rotation2;
    int32_t h1[3], h2[3];
    bool touch;
  };
  // A 1000 square turned by 45 degrees reaches 1414 along x. From 2300 its corner lies at 886,
  // inside the first box's edge at 1000; from 2500 it lies at 1086, outside. The bar of 150 by
  // 2500 turned by 90 degrees covers 2500 by 150, which fits within 3000 by 200.
  const Case cases[] = {
      {"square boxes 300 mm apart", 2300, 0, 0, {1000, 1000, 1000}, {1000, 1000, 1000}, false},
      {"the second turned by 45 degrees: its corner reaches in", 2300, 0, 23040, {1000, 1000, 1000},
       {1000, 1000, 1000}, true},
      {"turned but too far for the corner", 2500, 0, 23040, {1000, 1000, 1000}, {1000, 1000, 1000}, false},
      {"a plus sign: crossing without a corner inside", 0, 0, 0, {3000, 500, 200}, {200, 500, 3000}, false},
      {"a shorter bar turned by 90 degrees lies inside the other", 0, 0, 46080, {3000, 500, 200},
       {150, 500, 2500}, true},
      {"one above the other", 0, 2100, 0, {1000, 1000, 1000}, {1000, 1000, 1000}, false},
      {"a footprint of no width", 0, 0, 0, {1000, 1000, 1000}, {0, 1000, 500}, false},
  };
  for (const Case& c : cases) {
    ElementState& a = place(0, 0, 0, 0, 100);
    ElementState& b = place(1, c.x2, c.y2, 0, 100);
    box(a, c.h1[0], c.h1[1], c.h1[2]);
    box(b, c.h2[0], c.h2[1], c.h2[2]);
    b.rotation[1] = c.rotation2;
    // With the flag on both elements the boxes decide, not the spheres. The radii of 100 make the
    // difference visible: in the plus sign row the centres coincide, so spheres would touch, yet
    // the expected answer is no.
    a.flags |= kFlagBoxCollisions;
    b.flags |= kFlagBoxCollisions;
    // Runs after the sizes are set because it derives radius_max from the box.
    collision_init();
    EXPECT_EQ(boxes_touch(b, a), c.touch) << c.what;
    // In the turned rows only one box may have corners inside the other, so both argument orders
    // are checked to prove that the answer does not depend on which comes first.
    EXPECT_EQ(boxes_touch(a, b), c.touch) << c.what << " (the other way)";
    EXPECT_EQ(pair_touches(b, a), c.touch) << c.what;
  }
}

// Channels 0 to 11 run round a colour wheel, with pure red at 0, green at 4 and blue at 8, moving
// about 64 from one component to the next per channel. Numbers outside that range, here 12 and -1,
// give the red of channel 0.
TEST_F(Collisions, ChannelColours) {
  struct Case {
    int32_t channel;
    ChannelColour rgb;
  };
  for (const Case& c : {Case{0, {255, 0, 0}}, Case{1, {191, 64, 0}}, Case{3, {63, 192, 0}}, Case{4, {0, 255, 0}},
                        Case{7, {0, 63, 192}}, Case{8, {0, 0, 255}}, Case{11, {192, 0, 63}}, Case{12, {255, 0, 0}},
                        Case{-1, {255, 0, 0}}}) {
    const ChannelColour got = channel_colour(c.channel);
    EXPECT_EQ(got.red, c.rgb.red) << c.channel;
    EXPECT_EQ(got.green, c.rgb.green) << c.channel;
    EXPECT_EQ(got.blue, c.rgb.blue) << c.channel;
    EXPECT_EQ(channel_colour_value(c.channel), nearest_cube_colour(c.rgb.red, c.rgb.green, c.rgb.blue));
  }
}

// Four elements and five channel bytes must yield exactly three entries: the pair 1, 2 is on
// channel 0, and the byte at row 3, column 1 is in the half that is not read.
TEST_F(Collisions, InitBuildsTheOrderedPairListAndCompletesRadii) {
  element_test::clean_world(3);
  for (int i = 0; i <= 3; ++i) place(i, 100000 * i, 0, 0, 0);
  channel(0, 3, 5);
  channel(0, 1, 2);
  channel(1, 2, 0);
  channel(2, 3, 11);
  channel(3, 1, 9);  // below the diagonal: never read
  // Taken before collision_init, since the list must begin exactly at this mark and move it on by
  // at least kPairListBytes.
  const uint32_t fill = arena_state.data_area_fill;
  // Radii: 0 and negative ones from the box, a positive one kept; the
  // largest radius from the corners, or the radius past 32,767.
  box(rec(0), 600, 300, 900);
  rec(1).radius = -5;
  box(rec(1), 100, 100, 100);
  rec(2).radius = 777;
  box(rec(2), 40000, 10, 10);
  rec(3).collision_word = 0xFFFF;
  collision_init();
  EXPECT_GE(arena_state.data_area_fill - fill, kPairListBytes);
  ASSERT_NE(collision_state.pair_list, nullptr);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(collision_state.pair_list), area_base(Area::data_area) + fill);
  // `higher` holds the element with the larger index, whatever order the pair was written in. The
  // colour comes from the pair's channel, and `hit` starts at 0 because no pass has run.
  const PairEntry expected[3] = {{element_ref(1), element_ref(0), channel_colour_value(2), 0},
                                 {element_ref(3), element_ref(0), channel_colour_value(5), 0},
                                 {element_ref(3), element_ref(2), channel_colour_value(11), 0}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(collision_state.pair_list[k].higher, expected[k].higher) << k;
    EXPECT_EQ(collision_state.pair_list[k].lower, expected[k].lower) << k;
    EXPECT_EQ(collision_state.pair_list[k].colour, expected[k].colour) << k;
    EXPECT_EQ(collision_state.pair_list[k].hit, 0) << k;
  }
  // Readers walk the list until this mark, as no count is kept beside the entries in these tests.
  EXPECT_EQ(collision_state.pair_list[3].higher, kPairListEnd);
  // The radius is the mean of the full box sizes, halved: 1200, 600 and 1800 give 3600 / 6 = 600.
  EXPECT_EQ(rec(0).radius, (1200 + 600 + 1800) / 6);
  EXPECT_EQ(rec(0).radius_max, int32_t(isqrt(600 * 600 + 900 * 900)));
  EXPECT_EQ(rec(1).radius, 100);
  EXPECT_EQ(rec(2).radius, 777);
  // This box's corner lies 40,000 away, past 32,767, so radius_max falls back to the radius.
  EXPECT_EQ(rec(2).radius_max, 777);
  // The stale word 0xFFFF set above is gone, so the first tic starts without old contacts.
  EXPECT_EQ(rec(3).collision_word, 0u);
  // The instructions return radii in position units, 512 to the millimetre. A number that refers
  // to no element gives 0.
  EXPECT_EQ(routines::radius(ref(2), 0, 0, 0, 0), 777 * 512);
  EXPECT_EQ(routines::radius_max(ref(0), 0, 0, 0, 0), rec(0).radius_max * 512);
  EXPECT_EQ(routines::radius(12345, 0, 0, 0, 0), 0);
}

// An element's collision word is the OR of the identifiers of those it touched in the latest pass.
// Element 0 reaches its three neighbours at 1500 with a reach of 2000, so its word is 2 + 8 + 4 =
// 14.
TEST_F(Collisions, PassRecordsWhoTouchedThisTic) {
  element_test::clean_world(3);
  place(0, 0, 0, 0, 1000, 1);
  place(1, 1500, 0, 0, 1000, 2);
  place(2, 0, 0, 1500, 1000, 8);
  place(3, 0, 0, -1500, 1000, 4);
  channel(0, 1, 1);
  channel(0, 2, 2);
  channel(0, 3, 3);
  // 1 and 2 are close but on channel 0: they never touch.
  collision_init();
  collision_pass();
  EXPECT_EQ(routines::collision(ref(0), 15, 0, 0, 0), 14);
  EXPECT_EQ(routines::collision(ref(0), 10, 0, 0, 0), 10) << "identifiers 2 and 8 under the mask 10";
  EXPECT_EQ(rec(1).collision_word, 1u);
  EXPECT_EQ(rec(2).collision_word, 1u);
  EXPECT_EQ(routines::collision_color(channel_colour_value(2), 0, 0, 0, 0), -1);
  // A pair that is not touching has the hit value 0, so asking for colour 0 asks whether such a
  // pair exists. After this pass there is none; after the next one the same call gives -1.
  EXPECT_EQ(routines::collision_color(0, 0, 0, 0, 0), 0) << "every listed pair touched";

  // The next tic: element 3 moved away, element 2 is off, element 1 is out
  // of collisions. Their words and those they gave are cleared.
  rec(3).position[2] = -5000 * 512;
  rec(2).flags &= ~kFlagOn;
  routines::collisions_off(ref(1), 0, 0, 0, 0);
  collision_pass();
  EXPECT_EQ(rec(0).collision_word, 0u);
  EXPECT_EQ(rec(1).collision_word, 0u);
  EXPECT_EQ(rec(2).collision_word, 0u);
  EXPECT_EQ(rec(3).collision_word, 0u);
  EXPECT_EQ(routines::collision_color(0, 0, 0, 0, 0), -1) << "some listed pair is not touching";
  EXPECT_EQ(routines::collision_color(channel_colour_value(1), 0, 0, 0, 0), 0);
  // Switching collisions back on needs no new collision_init: the pair stayed in the list, and the
  // next pass finds it again.
  routines::collisions_on(ref(1), 0, 0, 0, 0);
  collision_pass();
  EXPECT_EQ(rec(0).collision_word, 2u);
  EXPECT_EQ(routines::collision(12345, -1, 0, 0, 0), 0);
}

// Elements 0 and 1 overlap from the start, but the cleared table has them on channel 0, so the
// first pass leaves their words empty. Only the channel set at run time makes them collide.
TEST_F(Collisions, ChannelsChangedAtRunTimeRebuildThePairList) {
  place(0, 0, 0, 0, 1000, 1);
  place(1, 500, 0, 0, 1000, 2);
  place(2, 0, 500, 0, 1000, 4);
  tag_slot(2, "d3l.");  // a light: its channels cannot be set
  collision_init();
  collision_pass();
  EXPECT_EQ(rec(0).collision_word, 0u);
  EXPECT_EQ(routines::collision_map_set(ref(1), ref(0), 3, 0, 0), -1);
  // The pair was set with the higher element first, yet reads the same in both orders. The pass
  // that follows uses the new channel without another collision_init, because collision_map_set
  // rebuilds the list.
  EXPECT_EQ(routines::collision_map(ref(0), ref(1), 0, 0, 0), 3);
  EXPECT_EQ(routines::collision_map(ref(1), ref(0), 0, 0, 0), 3);
  collision_pass();
  EXPECT_EQ(rec(0).collision_word, 2u);
  EXPECT_EQ(collision_state.pair_list[0].hit, channel_colour_value(3));
  // Only 0 to 11 are channels. Refused calls return 0 and leave the stored channel alone, which
  // the later read of 3 confirms.
  for (int32_t c : {12, -1, 255}) EXPECT_EQ(routines::collision_map_set(ref(0), ref(1), c, 0, 0), 0) << c;
  EXPECT_EQ(routines::collision_map_set(ref(0), ref(2), 1, 0, 0), 0) << "a light";
  EXPECT_EQ(routines::collision_map_set(ref(0), ref(0), 1, 0, 0), 0) << "an element with itself";
  EXPECT_EQ(routines::collision_map_set(ref(0), 77, 1, 0, 0), 0);
  EXPECT_EQ(routines::collision_map(ref(0), ref(1), 0, 0, 0), 3);
  // Channel 0 is a valid value that takes the pair out of collision: the list is left with just
  // its end mark.
  EXPECT_EQ(routines::collision_map_set(ref(0), ref(1), 0, 0, 0), -1);
  EXPECT_EQ(collision_state.pair_list[0].higher, kPairListEnd);
  collision_pass();
  EXPECT_EQ(rec(0).collision_word, 0u);
}

TEST_F(Collisions, ListAndRangeCombineCollisionWords) {
  element_test::clean_world(5);
  // Each element gets its own bit, so a result shows directly which elements were combined. No
  // collision_init or collision_pass follows, as they would overwrite these words.
  for (int i = 0; i <= 5; ++i) rec(i).collision_word = 1u << i;
  // The arguments are the first element, how many more to add, and the step between them: element
  // 1 with 2 more at step 1 takes 1, 2 and 3. A step of 0 gives 0.
  EXPECT_EQ(routines::collision_list(ref(1), 2, 1, 0, 0), 0b1110) << "e, e#1 and e#2";
  EXPECT_EQ(routines::collision_list(ref(0), 2, 2, 0, 0), 0b10101);
  EXPECT_EQ(routines::collision_list(ref(3), 9, 1, 0, 0), 0b111000) << "never past the last element";
  EXPECT_EQ(routines::collision_list(ref(3), 1, -2, 0, 0), 0b1010);
  EXPECT_EQ(routines::collision_list(ref(3), 2, 0, 0, 0), 0);
  EXPECT_EQ(routines::collision_range(ref(1), ref(3), -1, 0, 0), 0b1110);
  // The mask is applied to the combined word, keeping only bit 2 out of 0b1110.
  EXPECT_EQ(routines::collision_range(ref(1), ref(3), 0b0100, 0, 0), 0b0100);
  EXPECT_EQ(routines::collision_range(ref(4), ref(2), -1, 0, 0), 0b110000) << "e2 before e1: up to the last";
  EXPECT_EQ(routines::collision_range(ref(1), 3, -1, 0, 0), 0);
}

// All 256 elements sit at the origin with all pairs on channel 1, which is the largest list the
// table can ask for: 256 * 255 / 2 = 32,640 entries.
TEST_F(Collisions, EveryPairOfAFullProjectFitsItsList) {
  element_test::clean_world(255);
  for (int i = 0; i < 256; ++i) {
    place(i, 0, 0, 0, 100, 1u << (i % 32));
    for (int j = i + 1; j < 256; ++j) channel(i, j, 1);
  }
  const uint32_t fill = arena_state.data_area_fill;
  collision_init();
  ASSERT_NE(collision_state.pair_list, nullptr);
  // The end mark needs a place of its own: 32,641 entries of 16 bytes are 522,256 bytes. Without
  // that extra entry a full list would write its mark past its room.
  EXPECT_EQ(arena_state.data_area_fill - fill, (256u * 255 / 2 + 1) * 16);
  EXPECT_EQ(collision_state.pair_list[256 * 255 / 2 - 1].higher, element_ref(255));
  EXPECT_EQ(collision_state.pair_list[256 * 255 / 2].higher, kPairListEnd);
  collision_pass();
  // Identifiers repeat every 32 elements, so 8 elements share each bit. An element therefore also
  // gets its own bit, from the 7 others that carry it.
  for (int i : {0, 100, 255}) EXPECT_EQ(rec(i).collision_word, 0xFFFFFFFFu) << i;
  // Every pair touches, the last in the list too; with element 200 moved
  // away only its pairs do not.
  const auto hits_where = [](auto touching) {
    // Counts the entries whose hit value differs from the expected one, so a fault gives one
    // number instead of thousands of failures.
    int wrong = 0;
    for (const PairEntry* p = collision_state.pair_list; p->higher != kPairListEnd; ++p)
      wrong += p->hit != (touching(*p) ? p->colour : 0);
    return wrong;
  };
  EXPECT_EQ(hits_where([](const PairEntry&) { return true; }), 0);
  rec(200).position[0] = 5000 * 512;
  collision_pass();
  EXPECT_EQ(hits_where([](const PairEntry& p) { return p.higher != element_ref(200) && p.lower != element_ref(200); }),
            0);
  EXPECT_EQ(rec(200).collision_word, 0u);
  // Element 200 carries bit 8, as do 8, 40 and others, so its leaving does not clear that bit
  // elsewhere.
  EXPECT_EQ(rec(255).collision_word, 0xFFFFFFFFu) << "the identifier bit of element 200 comes from others too";
  EXPECT_EQ(routines::collision_map_set(ref(7), ref(9), 0, 0, 0), -1);
  // Removing one pair moves the end mark up by one place, to the index that held the last entry.
  EXPECT_EQ(collision_state.pair_list[256 * 255 / 2 - 1].higher, kPairListEnd);
}

// The velocity components along the line between the centres are swapped, as for equal masses, and
// the components across it stay.
TEST_F(Collisions, ReboundExchangesVelocitiesAlongTheLine) {
  ElementState& a = place(0, 0, 0, 0, 100);
  ElementState& b = place(1, 2000, 0, 0, 100);
  a.velocity[0] = 100, b.velocity[0] = -100;
  a.velocity[2] = 30, b.velocity[2] = -40;
  a.velocity[1] = 7;
  routines::rebound(ref(0), ref(1), 0, 0, 0);
  EXPECT_EQ(a.velocity[0], -100);
  EXPECT_EQ(b.velocity[0], 100);
  EXPECT_EQ(a.velocity[2], 30) << "across the line nothing changes";
  EXPECT_EQ(b.velocity[2], -40);
  EXPECT_EQ(a.velocity[1], 7);
  // Along z the same exchange, through a quarter turn.
  b.position[0] = 0, b.position[2] = 2000 * 512;
  a.velocity[0] = 0, a.velocity[2] = 51200, b.velocity[0] = 0, b.velocity[2] = 0;
  routines::rebound(ref(0), ref(1), 0, 0, 0);
  // The tolerance of 2 allows for rounding when the velocities are turned to the line and back;
  // along x the results above are exact.
  EXPECT_NEAR(a.velocity[2], 0, 2);
  EXPECT_NEAR(b.velocity[2], 51200, 2);
}

TEST_F(Collisions, ReboundYrSpinsTheFirstElement) {
  ElementState& a = place(0, 0, 0, 0, 100);
  ElementState& b = place(1, 1000, 0, 1000, 100);
  b.velocity[0] = 51200;  // e2 moves along +x: |dv| = 51,200, k = 204 with the factor 250
  struct Case {
    int32_t z2;
    int32_t spin;
  };
  // The side on which the second element lies decides the sign: from the cleared value 0x100 the
  // spin falls by 204 with z at 1000 and rises by 204 with z at -1000.
  for (const Case& c : {Case{1000, 0x100 - 204}, Case{-1000, 0x100 + 204}}) {
    b.position[2] = c.z2 * 512;
    a.spin[1] = 0x1FF;  // the low 8 bits are cleared first
    ground_init();
    routines::rebound_yr(ref(0), ref(1), 0, 0, 0);
    EXPECT_EQ(a.spin[1], c.spin) << c.z2;
    EXPECT_EQ(b.spin[1], 0);
  }
  // The factor is shared state that outlives the call, so the test sets it back to 250 at its end.
  routines::rebound_yr_factor(0, 0, 0, 0, 0);
  // The value with its low bits set shows that a factor of 0 skips the clearing as well as the
  // spin.
  a.spin[1] = 0x1FF;
  routines::rebound_yr(ref(0), ref(1), 0, 0, 0);
  EXPECT_EQ(a.spin[1], 0x1FF) << "a factor of 0 changes no spin";
  routines::rebound_yr_factor(250, 0, 0, 0, 0);
}

TEST_F(Collisions, InsideAreaXzIncludesItsBounds) {
  ElementState& e = place(0, 0, 0, 0, 100);
  // These are raw position units, not millimetres, and the bounds are compared with them directly.
  // The limits come as lowest and highest x, then lowest and highest z.
  e.position[0] = 100, e.position[2] = -50;
  EXPECT_EQ(routines::inside_area_xz(ref(0), 100, 200, -50, 0), -1);
  EXPECT_EQ(routines::inside_area_xz(ref(0), 101, 200, -50, 0), 0);
  // x equals its upper bound here and passes; it is z at -50, one unit below -49, that puts the
  // element outside.
  EXPECT_EQ(routines::inside_area_xz(ref(0), 0, 100, -49, 0), 0);
  EXPECT_EQ(routines::inside_area_xz(5, 0, 100, -100, 0), 0);
}

}  // namespace
