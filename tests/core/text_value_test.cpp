// Text values: the operations' edge rules, the pool discipline, the capacity.
#include <gtest/gtest.h>

#include <string>

#include "core/text_value.h"

namespace {
std::string s(const TextValue& t) { return text_string(t); }
TextValue T(const std::string& v) { return make_text(v); }
}  // namespace

// Fields count from 1. A position outside the list and an empty field both read as empty text, so
// the result alone cannot tell them apart.
TEST(TextFields, FieldGetAndCount) {
  const struct {
    const char* list;
    int n;
    const char* want;
  } get[] = {{"a|b|c", 2, "b"}, {"a|b|c", 4, ""}, {"a|b|c", 0, ""}, {"a||c", 2, ""}, {"a|b|", 3, ""},
             {"a|b|c", 1, "a"}, {"a|b|c", 3, "c"}, {"", 1, ""},     {"a|b|c", -1, ""}};
  for (const auto& c : get) EXPECT_EQ(s(field_get(T(c.list), c.n, '|')), c.want) << c.list << " " << c.n;
  // A separator of 0 divides nothing: even field 1 reads as empty, and the count below is 0.
  EXPECT_EQ(s(field_get(T("a|b"), 1, 0)), "");
  const struct {
    const char* list;
    // The count is the separators plus one, so "a|b|" has 3 fields, the last one empty. Only the
    // empty list breaks that rule, with 0.
    int want;
  } count[] = {{"", 0}, {"abc", 1}, {"a|b|", 3}, {"|", 2}};
  for (const auto& c : count) EXPECT_EQ(field_count(T(c.list), '|'), c.want) << c.list;
  EXPECT_EQ(field_count(T("a|b"), 0), 0);
}

// A position past the end is reached by adding separators: field 5 of "a|b" needs four, so three
// are added before the X. Position 0 gives empty text, not the unchanged list. The new text goes
// in as it is, so "P|Q" becomes two fields.
TEST(TextFields, FieldSet) {
  const struct {
    const char* list;
    int n;
    const char* text;
    const char* want;
  } cases[] = {
      {"a|b|c", 2, "X", "a|X|c"}, {"a|b|c", 3, "X", "a|b|X"}, {"a|b", 3, "X", "a|b|X"},
      {"a|b|", 3, "X", "a|b|X"},  {"a|b", 5, "X", "a|b|||X"}, {"", 1, "X", "X"},
      {"", 2, "X", "|X"},         {"a|b|c", 2, "", "a||c"},   {"a|b|c", 0, "X", ""},
      {"a|b|c", 1, "P|Q", "P|Q|b|c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(s(field_set(T(c.list), c.n, T(c.text), '|')), c.want) << c.list << " " << c.n;
}

TEST(TextNumbers, ConversionsBothWays) {
  const struct {
    const char* text;
    // Leading spaces are skipped, but a tab or a plus sign ends the number at once. 4294967297 is
    // 2^32 + 1 and wraps to 1.
    int32_t want;
  } to_int[] = {{"  -42x", -42}, {"\t5", 0}, {"", 0}, {"+5", 0}, {"12ab", 12}, {"-", 0}, {"4294967297", 1}};
  for (const auto& c : to_int) EXPECT_EQ(text_to_int(T(c.text)), c.want) << c.text;
  EXPECT_EQ(s(int_to_text(0)), "0");
  EXPECT_EQ(s(int_to_text(-17)), "-17");
  // This value has no positive counterpart in int32_t, so plain negation before taking the digits
  // would overflow.
  EXPECT_EQ(s(int_to_text(INT32_MIN)), "-2147483648");
  EXPECT_EQ(s(int_to_hex(255)), "000000FF");
  EXPECT_EQ(s(int_to_hex(-1)), "FFFFFFFF");
  const struct {
    const char* text;
    // Decimals after the third are dropped, not rounded: "1.2345" gives 1234.
    int32_t want;
  } thou[] = {{"1.5", 1500}, {"-1.5", -1500}, {".5", 500}, {"7", 7000}, {"1.2345", 1234}, {"2", 2000}};
  for (const auto& c : thou) EXPECT_EQ(text_to_thousandths(T(c.text)), c.want) << c.text;
  const struct {
    int32_t v;
    // The sign cannot come from the whole part: -5 / 1000 is 0, yet the text must read "-0.005".
    const char* want;
  } back[] = {{1500, "1.500"}, {5, "0.005"}, {-1500, "-1.500"}, {0, "0.000"}, {2000, "2.000"}, {-5, "-0.005"},
              {INT32_MIN, "-2147483.648"}};
  for (const auto& c : back) EXPECT_EQ(s(thousandths_to_text(c.v)), c.want) << c.v;
}

TEST(TextOps, CaseTrimMidFind) {
  // Both case conversions also turn a tab into a space.
  EXPECT_EQ(s(text_upper(T("a\tb"))), "A B");
  EXPECT_EQ(s(text_lower(T("(DIR) X\tY"))), "(dir) x y");
  EXPECT_EQ(s(text_trim(T("  a b  "))), "a b");
  EXPECT_EQ(s(text_trim(T("   \t "))), "");
  const std::string longer = "  " + std::string(300, 'x') + " y  ";
  EXPECT_EQ(s(text_trim(T(longer))), std::string(300, 'x') + " y");
  // Positions count from 1, and a start of 0 reads the same as 1.
  EXPECT_EQ(s(text_mid(T("hello"), 0, 2)), "he");
  EXPECT_EQ(s(text_mid(T("hello"), 4, 10)), "lo");
  EXPECT_EQ(s(text_mid(T("hello"), 6, 1)), "");
  EXPECT_EQ(s(text_mid(T("hello"), 2, 0)), "");
  EXPECT_EQ(s(text_right(T("abc"), 5)), "abc");
  EXPECT_EQ(s(text_left(T("abc"), 2)), "ab");
  EXPECT_EQ(s(text_drop_right(T("abcd"), 1)), "abc");
  EXPECT_EQ(s(text_drop_left(T("abcd"), 1)), "bcd");
  // Only the low byte of the code counts: 0x141 becomes 0x41, "A".
  EXPECT_EQ(s(text_chr(0x141)), "A");
  EXPECT_EQ(text_asc(T("")), 0);
  // The byte must be read as unsigned; a signed char would give -8.
  EXPECT_EQ(text_asc(T("\xF8")), 0xF8);
  // The search starts at position 3, past the match at 2, but the answer still counts from the
  // start of the text.
  EXPECT_EQ(text_find(T("abcabc"), T("bc"), 3), 5);
  EXPECT_EQ(text_find(T("abcabc"), T("bc"), 6), 0);
  EXPECT_EQ(text_find(T("abc"), T(""), 1), 0);
  EXPECT_EQ(text_find(T("abc"), T("c"), 0), 0);
  EXPECT_EQ(text_find(T("abc"), T("abcd"), 1), 0);
}

TEST(TextOps, ReplaceRepeatOrderAndEquality) {
  // Matches are taken from the left and do not overlap: the first two letters become "b" and the
  // third stays.
  EXPECT_EQ(s(text_replace(T("aaa"), T("aa"), T("b"))), "ba");
  EXPECT_EQ(s(text_replace(T("abc"), T(""), T("x"))), "abc");
  EXPECT_EQ(s(text_replace(T(""), T("a"), T("x"))), "");
  EXPECT_EQ(s(text_replace(T("a\\b\\c"), T("\\"), T("/"))), "a/b/c");
  EXPECT_EQ(s(text_repeat(T("ab"), 3)), "ababab");
  // A count of 0 still gives the text once.
  EXPECT_EQ(s(text_repeat(T("ab"), 0)), "ab");
  const struct {
    const char *a, *b;
    // Order ignores case, while text_equal below does not.
    int want;
  } order[] = {{"abc", "ABD", -1}, {"ab", "abc", -1}, {"B", "a", 1}, {"", "a", -1}, {"a", "", 1},
               {"Abc", "aBC", 0},  {"", "", 0},       {"b", "ab", 1}};
  for (const auto& c : order) EXPECT_EQ(text_order(T(c.a), T(c.b)), c.want) << c.a << " " << c.b;
  EXPECT_TRUE(text_equal(T(""), T("")));
  EXPECT_FALSE(text_equal(T("a"), T("A")));
}

TEST(TextOps, ResultMayBePassedBackIn) {
  text_assign(*text_values.result, "a|b|c");
  // The shared result is list, new text and destination at once, so both inputs must survive until
  // they have been read.
  field_set(*text_values.result, 2, *text_values.result, '|');
  EXPECT_EQ(s(*text_values.result), "a|a|b|c|c");
  EXPECT_EQ(text_to_thousandths(field_get(T("x|1.5"), 2, '|')), 1500);
  text_assign(*text_values.result, "xyz");
  text_upper(*text_values.result);
  EXPECT_EQ(s(*text_values.result), "XYZ");
}

TEST(TextCapacity, UnboundedResultsAreCutAt1020) {
  const TextValue big = T(std::string(600, 'a'));
  EXPECT_EQ(text_repeat(big, 5).len, 1020);
  EXPECT_EQ(text_replace(big, T("a"), T("bb")).len, 1020);
  TextValue t = big;
  text_append(t, big);
  EXPECT_EQ(t.len, 1020);
  // Uncut, this would be 600 + 899 separators + 600 = 2099 characters.
  EXPECT_EQ(field_set(big, 900, big, '|').len, 1020);
  EXPECT_EQ(text_upper(T(std::string(2000, 'q'))).len, 1020);
  TextValue u = big;
  // The bounded append is all or nothing: 1200 does not fit, so the text keeps its 600. The 420
  // below fill it exactly.
  EXPECT_FALSE(text_append_bounded(u, big));
  EXPECT_EQ(u.len, 600);
  EXPECT_TRUE(text_append_bounded(u, T(std::string(420, 'z'))));
  EXPECT_EQ(u.len, 1020);
}

TEST(TextPool, LastInFirstOutAndOperationsLeaveItAsFound) {
  // The permanent values already hold slots, so the counts below are relative to this.
  const int before = text_pool_in_use();
  TextValue* a = text_take();
  TextValue* b = text_take();
  EXPECT_EQ(b->len, 0);
  text_to_thousandths(T("3.25"));
  field_set(T("a"), 3, T("b"), '|');
  EXPECT_EQ(text_pool_in_use(), before + 2);
  // The slot taken last must go back first.
  text_release(b);
  text_release(a);
  EXPECT_EQ(text_pool_in_use(), before);
  // The permanent values leave 147 slots.
  EXPECT_EQ(960 - before, 147);
}

TEST(TextPoolDeathTest, ReleasingOutOfOrderStopsTheEngine) {
  // This style runs the test binary afresh for each death test instead of only forking.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TextValue* a = text_take();
        text_take();
        text_release(a);
      },
      "released out of order");
  EXPECT_DEATH(
      {
        for (;;) text_take();
      },
      "no free slot");
}

TEST(TextSort, ListSortOrdersByTextOrder) {
  const char* items[] = {"b", "A", "(dir) z", "a.b|5", "a|10", "C", "aa"};
  const int n = 7;
  // The list is filled from element 1, matching the inclusive range given to list_sort.
  for (int i = 0; i < n; ++i) text_assign(text_values.list_array[i + 1], items[i]);
  list_sort(1, n);
  // Whole items are compared, separators included: after the shared "a", '.' (0x2E) sorts before a
  // letter and '|' (0x7C) after it.
  const char* want[] = {"(dir) z", "A", "a.b|5", "aa", "a|10", "b", "C"};
  for (int i = 0; i < n; ++i) EXPECT_EQ(s(text_values.list_array[i + 1]), want[i]) << i;
}
