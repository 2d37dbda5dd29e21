// The arena: every area below 4 GiB at its size, disjoint, convertible.
#include <gtest/gtest.h>

#include "core/arena.h"
#include "core/element_state.h"

// The fixed table pins exact sizes, while the loop below it runs over the whole Area enum, so an
// area added later is still checked for address and overlap.
TEST(Arena, AreasLieBelow4GiBWithTheirSizesAndDoNotOverlap) {
  ASSERT_TRUE(arena_ready());
  const struct {
    Area area;
    uint32_t size;
  } fixed[] = {
      {Area::canvas, 311296},         {Area::scratch_pool, 983040},  {Area::data_area, 3145728},
      {Area::element_states, 262144}, {Area::resource_table, 262144}, {Area::collision_table, 65536},
      {Area::brain_globals, 737280},  {Area::sinus, 115200},          {Area::sinusbig, 14400},
      {Area::atan, 2880},             {Area::panels, 16384},          {Area::file_buffer, 737280},
      {Area::picture_buffer, 1048576}, {Area::track_buffer, 524288},  {Area::sound_marks, 256},
      {Area::string_pool, 3145728},
  };
  for (const auto& f : fixed) EXPECT_EQ(area_size(f.area), f.size) << area_spec(f.area).name;
  for (int i = 0; i < int(Area::count); ++i) {
    const Area a = Area(i);
    const uint64_t lo = reinterpret_cast<uintptr_t>(area_base(a));
    // The sum is made in 64 bits, so an area running past 4 GiB shows up as too large instead of
    // wrapping to a small address.
    EXPECT_LT(lo + area_size(a), 1ull << 32) << area_spec(a).name;
    for (int j = i + 1; j < int(Area::count); ++j) {
      const uint64_t lo2 = reinterpret_cast<uintptr_t>(area_base(Area(j)));
      // Two areas are disjoint when either one ends at or before the start of the other; touching
      // ends are allowed.
      EXPECT_TRUE(lo + area_size(a) <= lo2 || lo2 + area_size(Area(j)) <= lo)
          << area_spec(a).name << " overlaps " << area_spec(Area(j)).name;
    }
  }
  EXPECT_EQ(reinterpret_cast<uintptr_t>(area_base(Area::code_area)) % 4096, 0u);
}

TEST(Arena, AddressConversionRoundTripsAndRejectsOutsidePointers) {
  uint8_t* p = area_base(Area::resource_table) + 128;
  const uint32_t a = arena_addr(p);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(arena_ptr<uint8_t>(a), p);
  int local = 0;
  EXPECT_EQ(arena_addr(&local), 0u);
  EXPECT_EQ(arena_ptr<uint8_t>(0), nullptr);
  EXPECT_TRUE(area_contains(Area::resource_table, a, 64));
  // The start lies inside the area, but 128 + 262144 bytes end 128 bytes past it: the whole range
  // has to fit, not just its first byte.
  EXPECT_FALSE(area_contains(Area::resource_table, a, 262144));
}

TEST(Arena, ElementReferencesAreCheckedRecordAddresses) {
  const uint32_t r0 = element_ref(0);
  EXPECT_EQ(element_index_of(r0), 0);
  EXPECT_EQ(element_index_of(r0 + 1024 * 255), 255);
  // 256 records of 1024 bytes fill the 262144-byte area, so this is the first address after it.
  EXPECT_EQ(element_index_of(r0 + 1024 * 256), -1);
  // An address inside a record is refused too; a reference has to be the exact start of a record.
  EXPECT_EQ(element_index_of(r0 + 4), -1);
  EXPECT_EQ(element_index_of(r0 - 1024), -1);
  EXPECT_EQ(element_from_ref(12345), nullptr);
  EXPECT_EQ(element_from_ref(r0 + 1024), &element_state(1));
}

TEST(Arena, DataAreaTakesStopWhenFull) {
  // The fill mark is shared by the whole process, so it is put back at the end.
  const uint32_t saved = arena_state.data_area_fill;
  arena_state.data_area_fill = 0;
  EXPECT_NE(data_area_take(3), nullptr);
  // Taking 3 bytes moves the mark by 4, which keeps the next take on a four-byte boundary.
  EXPECT_EQ(arena_state.data_area_fill, 4u);
  // With 4 bytes in use, a request for the full area size cannot fit; the refused take must leave
  // the mark where it was.
  EXPECT_EQ(data_area_take(area_size(Area::data_area)), nullptr);
  EXPECT_EQ(arena_state.data_area_fill, 4u);
  arena_state.data_area_fill = saved;
}
