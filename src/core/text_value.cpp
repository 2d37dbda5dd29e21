// Text values: scratch pool, result value and the text operations.
// Depends on the arena (storage) and engine_stop (pool faults).
#include "core/text_value.h"

#include <cstring>

#include "core/arena.h"
#include "core/fatal.h"

// Implements counted byte strings of limited capacity, with temporaries taken from a pool that
// works as a stack. text_system_init must run before any slot is taken, because it sets the pool
// pointer and reserves the permanent arrays at the bottom. Operations returning TextValue& build
// their text in a scratch slot and then copy it into the one shared result value, so the next such
// call overwrites it and a caller that needs it longer must copy it. Text that outgrows the
// capacity is cut silently, except in text_append_bounded and field_put, which refuse it.
TextValueState text_values{};

namespace {

// Slots 0 to g_top - 1 are taken; g_pool[g_top] is the next one handed out.
TextValue* g_pool = nullptr;
int g_top = 0;  // number of slots in use

inline bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }
inline uint8_t fold(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c + 32) : c; }

// Appends bytes to a value, cutting at the capacity.
inline void put(TextValue& t, const uint8_t* p, int32_t n) {
  if (n <= 0) return;
  const int32_t room = kTextCapacity - t.len;
  if (n > room) n = room;
  // A second test, because a full value leaves no room and n is now 0.
  if (n <= 0) return;
  std::memcpy(t.bytes + t.len, p, size_t(n));
  t.len += n;
}
inline void put_byte(TextValue& t, uint8_t c) {
  if (t.len < kTextCapacity) t.bytes[t.len++] = c;
}
// Limits a stored length to 0..kTextCapacity, so that a damaged len cannot lead a read outside
// bytes.
inline int32_t safe_len(const TextValue& t) {
  return t.len < 0 ? 0 : (t.len > kTextCapacity ? kTextCapacity : t.len);
}

// Builds a result in a scratch slot so that arguments may alias R, then
// moves it into R.
struct ResultBuilder {
  TextValue* out;
  // The slot stays taken until finish(), so every return path has to go through it, and slots
  // taken in between must be released before it.
  ResultBuilder() : out(text_take()) {}
  TextValue& finish() {
    text_copy(*text_values.result, *out);
    text_release(out);
    return *text_values.result;
  }
};

}  // namespace

void text_system_init() {
  g_pool = reinterpret_cast<TextValue*>(area_base(Area::scratch_pool));
  g_top = 0;
  TextValue* results = reinterpret_cast<TextValue*>(area_base(Area::text_results));
  text_values.result = &results[0];
  text_values.operand2 = &results[1];
  text_values.operand3 = &results[2];
  text_values.result->len = text_values.operand2->len = text_values.operand3->len = 0;
  // The first text_take gives the array's address and the loop takes the slots behind it, which
  // makes them one contiguous array. None of these is released, so temporaries always lie above
  // them.
  text_values.list_array = text_take();
  for (int i = 1; i < kListArraySize; ++i) text_take();
  text_values.element_table = text_take();
  for (int i = 1; i < kElementTableSize; ++i) text_take();
  text_values.work_values = text_take();
  for (int i = 1; i < kWorkValues; ++i) text_take();
}

// Only the length is reset; the bytes still hold whatever the slot's last user left.
TextValue* text_take() {
  if (g_top >= kPoolSlots) engine_stop("the text scratch pool has no free slot (temporaries nested too deeply)");
  TextValue* slot = &g_pool[g_top++];
  slot->len = 0;
  return slot;
}

// Takes n + 1 slots, for indexes 0 to n, so array needs room for that many pointers. They must be
// released from array[n] down.
void text_take_array(TextValue** array, int n) {
  for (int i = 0; i <= n; ++i) array[i] = text_take();
}

// Releases must mirror the takes: after taking a then b, b goes first.
void text_release(TextValue* slot) {
  if (g_top == 0 || slot != &g_pool[g_top - 1])
    engine_stop("a text scratch slot was released out of order (not the most recently taken slot)");
  --g_top;
}

int text_pool_in_use() { return g_top; }

void text_assign(TextValue& dst, std::string_view s) {
  int32_t n = s.size() > size_t(kTextCapacity) ? kTextCapacity : int32_t(s.size());
  // memmove, since s may be a view into dst itself.
  std::memmove(dst.bytes, s.data(), size_t(n));
  dst.len = n;
}

// The view points into t and shows changed bytes once t is written again.
std::string_view text_view(const TextValue& t) {
  return std::string_view(reinterpret_cast<const char*>(t.bytes), size_t(safe_len(t)));
}

std::string text_string(const TextValue& t) { return std::string(text_view(t)); }

TextValue make_text(std::string_view s) {
  TextValue t;
  text_assign(t, s);
  return t;
}

// Writes a zero behind the text without counting it in len; a value at full capacity is left as it
// is.
const char* text_cstr(TextValue& t) {
  if (t.len >= 0 && t.len < kTextCapacity) t.bytes[t.len] = 0;
  return reinterpret_cast<const char*>(t.bytes);
}

void text_copy(TextValue& dst, const TextValue& src) {
  if (&dst == &src) return;
  const int32_t n = safe_len(src);
  std::memmove(dst.bytes, src.bytes, size_t(n));
  dst.len = n;
}

void text_append(TextValue& dst, const TextValue& src) {
  const int32_t n = safe_len(src);
  if (&dst == &src) {
    uint8_t tmp[kTextCapacity];
    std::memcpy(tmp, src.bytes, size_t(n));
    put(dst, tmp, n);
  } else {
    put(dst, src.bytes, n);
  }
}

// All or nothing: when the sum exceeds the capacity, dst stays unchanged.
bool text_append_bounded(TextValue& dst, const TextValue& src) {
  if (safe_len(dst) + safe_len(src) > kTextCapacity) return false;
  text_append(dst, src);
  return true;
}

// Compares exact bytes, so values that differ only in case are unequal here although text_order
// returns 0 for them.
bool text_equal(const TextValue& a, const TextValue& b) {
  const int32_t n = safe_len(a);
  return n == safe_len(b) && std::memcmp(a.bytes, b.bytes, size_t(n)) == 0;
}

// Orders without regard to ASCII case. Empty text comes first, and a text that is the beginning of
// another comes before it: "ab" < "ABC" < "abd".
int text_order(const TextValue& a, const TextValue& b) {
  const int32_t la = safe_len(a), lb = safe_len(b);
  if (la != lb) {
    if (la == 0) return -1;
    if (lb == 0) return 1;
  }
  const int32_t n = la < lb ? la : lb;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t x = fold(a.bytes[i]), y = fold(b.bytes[i]);
    if (x != y) return x > y ? 1 : -1;
  }
  if (la == lb) return 0;
  return la < lb ? -1 : 1;
}

// Returns the stored length as it is, without the limits of safe_len.
int32_t text_len(const TextValue& t) { return t.len; }

// Fields count from 1. For "a,b,c" and n = 2 the scan stops at i = 2, just past the first comma,
// and copies "b". A field beyond the last gives empty text.
TextValue& field_get(const TextValue& list, int32_t n, uint8_t sep) {
  ResultBuilder rb;
  const int32_t len = safe_len(list);
  if (n > 0 && sep != 0 && len > 0) {
    int32_t i = 0, field = 1;
    while (field < n && i < len) {
      if (list.bytes[i] == sep) ++field;
      ++i;
    }
    if (field == n) {
      int32_t j = i;
      while (j < len && list.bytes[j] != sep) ++j;
      put(*rb.out, list.bytes + i, j - i);
    }
  }
  return rb.finish();
}

// Replaces field n and adds separators when the list is too short: setting field 4 of "a,b" to "x"
// gives "a,b,,x". An n below 1 or a zero separator gives empty text.
TextValue& field_set(const TextValue& list, int32_t n, const TextValue& new_text, uint8_t sep) {
  ResultBuilder rb;
  if (n <= 0 || sep == 0) return rb.finish();
  TextValue& out = *rb.out;
  const int32_t len = safe_len(list);
  // Copy up to and including the (n-1)-th separator.
  int32_t i = 0, seps = 0;
  while (seps < n - 1 && i < len) {
    if (list.bytes[i] == sep) ++seps;
    ++i;
  }
  put(out, list.bytes, i);
  for (int32_t k = seps; k < n - 1; ++k) put_byte(out, sep);
  put(out, new_text.bytes, safe_len(new_text));
  if (seps == n - 1) {
    // Skip the old field n; the rest from its separator on stays.
    int32_t j = i;
    while (j < len && list.bytes[j] != sep) ++j;
    put(out, list.bytes + j, len - j);
  }
  return rb.finish();
}

// Counts separators plus one, so "a,,b" has 3 fields, but empty text has none.
int32_t field_count(const TextValue& list, uint8_t sep) {
  const int32_t len = safe_len(list);
  if (len == 0 || sep == 0) return 0;
  int32_t c = 1;
  for (int32_t i = 0; i < len; ++i)
    if (list.bytes[i] == sep) ++c;
  return c;
}

int32_t field_thousandths(const TextValue& list, int32_t n, uint8_t sep) {
  // text_to_thousandths reads its argument twice, so it gets its own copy
  // rather than the shared result value.
  TextValue* t = text_take();
  text_copy(*t, field_get(list, n, sep));
  const int32_t v = text_to_thousandths(*t);
  text_release(t);
  return v;
}

// Predicts the length field_set would need without cutting, and must follow the same scan. Field 4
// of "a,b" with one new byte gives 3 + 2 + 1 = 6. The sum is 64-bit because a large n asks for
// many separators.
int64_t field_set_length(const TextValue& list, int32_t n, int32_t new_len, uint8_t sep) {
  const int32_t len = text_len(list) < 0 ? 0 : text_len(list);
  int32_t i = 0, seps = 0;
  while (seps < n - 1 && i < len) {
    if (list.bytes[i] == sep) ++seps;
    ++i;
  }
  int64_t out = i + int64_t(n - 1 - seps) + new_len;
  if (seps == n - 1) {
    int32_t j = i;
    while (j < len && list.bytes[j] != sep) ++j;
    out += len - j;
  }
  return out;
}

bool field_put(TextValue& list, int32_t n, const TextValue& text, uint8_t sep) {
  if (n <= 0) return false;
  if (field_set_length(list, n, text_len(text), sep) > kTextCapacity) return false;
  // The new list is complete in the result value before list is overwritten, so reading from list
  // is finished by then.
  text_copy(list, field_set(list, n, text, sep));
  return true;
}

// Skips leading spaces but not tabs, accepts one minus sign and stops at the first other
// character, so "12ab" gives 12 and "+5" gives 0. Too many digits wrap modulo 2^32.
int32_t text_to_int(const TextValue& t) {
  const int32_t len = safe_len(t);
  int32_t i = 0;
  while (i < len && t.bytes[i] == ' ') ++i;
  bool neg = false;
  if (i < len && t.bytes[i] == '-') {
    neg = true;
    ++i;
  }
  uint32_t v = 0;
  while (i < len && t.bytes[i] >= '0' && t.bytes[i] <= '9') {
    v = v * 10u + uint32_t(t.bytes[i] - '0');
    ++i;
  }
  if (neg) v = 0u - v;
  return int32_t(v);
}

TextValue& int_to_text(int32_t v) {
  ResultBuilder rb;
  uint8_t digits[12];
  int n = 0;
  // The magnitude is taken unsigned because the most negative value has no positive int32_t
  // counterpart.
  uint32_t u = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
  do {
    digits[n++] = uint8_t('0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0) put_byte(*rb.out, '-');
  while (n) put_byte(*rb.out, digits[--n]);
  return rb.finish();
}

// Always eight digits with leading zeros: 255 becomes 000000FF and -1 becomes FFFFFFFF.
TextValue& int_to_hex(int32_t v) {
  ResultBuilder rb;
  static const char hex[] = "0123456789ABCDEF";
  const uint32_t u = uint32_t(v);
  for (int s = 28; s >= 0; s -= 4) put_byte(*rb.out, uint8_t(hex[(u >> s) & 15]));
  return rb.finish();
}

int32_t text_to_thousandths(const TextValue& t) {
  // The argument may be R itself, which field_get overwrites: read it from a copy.
  TextValue* source = text_take();
  text_copy(*source, t);
  TextValue* whole = text_take();
  TextValue* frac = text_take();
  text_copy(*whole, field_get(*source, 1, '.'));
  text_copy(*frac, field_get(*source, 2, '.'));
  static const uint8_t zeros[3] = {'0', '0', '0'};
  // Padding and then cutting leaves exactly three decimals without rounding: "5" becomes "5000",
  // then "500", so "12.5" yields 12500.
  put(*frac, zeros, 3);
  if (frac->len > 3) frac->len = 3;
  // Joining the texts before converting keeps the sign for the decimals too: "-0.25" becomes
  // "-0250" and gives -250.
  text_append(*whole, *frac);
  const int32_t v = text_to_int(*whole);
  text_release(frac);
  text_release(whole);
  text_release(source);
  return v;
}

// Inverse of text_to_thousandths, with three decimals written out: -5 becomes "-0.005". The sign
// is written separately, as the whole part of that value is 0.
TextValue& thousandths_to_text(int32_t v) {
  ResultBuilder rb;
  TextValue& out = *rb.out;
  const bool neg = v < 0;
  const int64_t a = neg ? -int64_t(v) : int64_t(v);
  if (neg) put_byte(out, '-');
  char buf[24];
  int n = 0;
  int64_t whole = a / 1000;
  do {
    buf[n++] = char('0' + whole % 10);
    whole /= 10;
  } while (whole);
  while (n) put_byte(out, uint8_t(buf[--n]));
  put_byte(out, '.');
  const int frac = int(a % 1000);
  put_byte(out, uint8_t('0' + frac / 100));
  put_byte(out, uint8_t('0' + frac / 10 % 10));
  put_byte(out, uint8_t('0' + frac % 10));
  return rb.finish();
}

TextValue& text_chr(int32_t v) {
  ResultBuilder rb;
  put_byte(*rb.out, uint8_t(v & 0xFF));
  return rb.finish();
}

// Empty text gives 0, the same as a text starting with a zero byte.
int32_t text_asc(const TextValue& t) { return safe_len(t) ? t.bytes[0] : 0; }

// Changes only ASCII letters, and also turns tabs into spaces; the length stays the same.
TextValue& text_upper(const TextValue& t) {
  ResultBuilder rb;
  const int32_t len = safe_len(t);
  for (int32_t i = 0; i < len; ++i) {
    uint8_t c = t.bytes[i];
    if (c >= 'a' && c <= 'z') c = uint8_t(c - 32);
    else if (c == '\t') c = ' ';
    put_byte(*rb.out, c);
  }
  return rb.finish();
}

TextValue& text_lower(const TextValue& t) {
  ResultBuilder rb;
  const int32_t len = safe_len(t);
  for (int32_t i = 0; i < len; ++i) {
    uint8_t c = t.bytes[i];
    if (c >= 'A' && c <= 'Z') c = uint8_t(c + 32);
    else if (c == '\t') c = ' ';
    put_byte(*rb.out, c);
  }
  return rb.finish();
}

TextValue& text_trim(const TextValue& t) {
  ResultBuilder rb;
  int32_t a = 0, b = safe_len(t);
  while (a < b && is_blank(t.bytes[a])) ++a;
  while (b > a && is_blank(t.bytes[b - 1])) --b;
  put(*rb.out, t.bytes + a, b - a);
  return rb.finish();
}

TextValue& text_mid(const TextValue& t, int32_t start, int32_t count) {
  ResultBuilder rb;
  const int32_t len = safe_len(t);
  if (count > 0 && len > 0) {
    // Raising start does not shorten count: start -2 with count 3 gives the first three
    // characters.
    if (start < 1) start = 1;
    if (start <= len) {
      const int32_t avail = len - start + 1;
      put(*rb.out, t.bytes + start - 1, count < avail ? count : avail);
    }
  }
  return rb.finish();
}

TextValue& text_left(const TextValue& t, int32_t count) { return text_mid(t, 1, count); }

// For six characters and count 2, start is 5. A count above the length gives a start below 1,
// which text_mid raises, so the whole text is returned.
TextValue& text_right(const TextValue& t, int32_t count) {
  const int64_t start = int64_t(safe_len(t)) - count + 1;
  return text_mid(t, start < INT32_MIN ? INT32_MIN : int32_t(start), count);
}

// Dropping more than the length makes count negative and the result empty; a negative n returns
// the whole text.
TextValue& text_drop_right(const TextValue& t, int32_t n) {
  const int64_t count = int64_t(safe_len(t)) - n;
  return text_mid(t, 1, count > INT32_MAX ? INT32_MAX : int32_t(count));
}

TextValue& text_drop_left(const TextValue& t, int32_t n) {
  const int64_t start = int64_t(n) + 1, count = int64_t(safe_len(t)) - n;
  return text_mid(t, start > INT32_MAX ? INT32_MAX : int32_t(start), count > INT32_MAX ? INT32_MAX : int32_t(count));
}

// Positions count from 1 and 0 means not found: "bc" in "abcabc" from 3 is at 5. An empty needle
// is not found.
int32_t text_find(const TextValue& t, const TextValue& needle, int32_t start) {
  const int32_t len = safe_len(t), nl = safe_len(needle);
  if (nl == 0 || start <= 0 || start > len || len - (start - 1) < nl) return 0;
  for (int32_t i = start - 1; i + nl <= len; ++i)
    if (std::memcmp(t.bytes + i, needle.bytes, size_t(nl)) == 0) return i + 1;
  return 0;
}

TextValue& text_replace(const TextValue& t, const TextValue& old_text, const TextValue& new_text) {
  ResultBuilder rb;
  const int32_t len = safe_len(t), ol = safe_len(old_text), nl = safe_len(new_text);
  if (len == 0) return rb.finish();
  if (ol == 0) {
    put(*rb.out, t.bytes, len);
    return rb.finish();
  }
  // Leftmost occurrences first; the bytes between them are copied whole.
  int32_t i = 0;
  while (i < len && rb.out->len < kTextCapacity) {
    const void* hit = ::memmem(t.bytes + i, size_t(len - i), old_text.bytes, size_t(ol));
    const int32_t stop = hit ? int32_t(static_cast<const uint8_t*>(hit) - t.bytes) : len;
    put(*rb.out, t.bytes + i, stop - i);
    i = stop;
    if (hit) {
      put(*rb.out, new_text.bytes, nl);
      // Continues behind the match in the source, so inserted text is not searched again:
      // replacing "aa" by "b" in "aaa" gives "ba".
      i += ol;
    }
  }
  return rb.finish();
}

TextValue& text_repeat(const TextValue& t, int32_t n) {
  ResultBuilder rb;
  const int32_t len = safe_len(t);
  if (n < 1) n = 1;
  for (int32_t k = 0; k < n && rb.out->len < kTextCapacity; ++k) put(*rb.out, t.bytes, len);
  if (len == 0) rb.out->len = 0;
  return rb.finish();
}

namespace {
void swap_values(TextValue& a, TextValue& b) {
  if (&a == &b) return;
  TextValue* tmp = text_take();
  text_copy(*tmp, a);
  text_copy(a, b);
  text_copy(b, *tmp);
  text_release(tmp);
}

void quicksort(int32_t lo, int32_t hi) {
  while (lo < hi) {
    TextValue* pivot = text_take();
    // The pivot is a copy, because the swaps may move the middle element while it is still being
    // compared.
    text_copy(*pivot, text_values.list_array[lo + (hi - lo) / 2]);
    int32_t i = lo, j = hi;
    while (i <= j) {
      while (text_order(text_values.list_array[i], *pivot) < 0) ++i;
      while (text_order(text_values.list_array[j], *pivot) > 0) --j;
      if (i <= j) {
        swap_values(text_values.list_array[i], text_values.list_array[j]);
        ++i;
        --j;
      }
    }
    // Released before recursing, so the sort holds at most two scratch slots (pivot and swap)
    // however deep it goes.
    text_release(pivot);
    // Recurse into the smaller side to bound the depth.
    if (j - lo < hi - i) {
      quicksort(lo, j);
      lo = i;
    } else {
      quicksort(i, hi);
      hi = j;
    }
  }
}
}  // namespace

// Sorts list_array[lo..hi], both ends included, by text_order. Bounds are cut to the array, and
// entries that compare equal may change places.
void list_sort(int32_t lo, int32_t hi) {
  if (lo < 0) lo = 0;
  if (hi > kListArraySize - 1) hi = kListArraySize - 1;
  if (lo >= hi) return;
  quicksort(lo, hi);
}
