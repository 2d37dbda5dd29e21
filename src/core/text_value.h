// Text values: the one kind of text in the engine (a signed 32-bit length and
// 1020 bytes), the last-in-first-out scratch pool, the shared result value R,
// and every text operation. Operations that produce text leave it in R and
// return R; R may be passed back in as an argument. No operation stores more
// than 1020 bytes: a result that would be longer is cut at 1020.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int32_t kTextCapacity = 1020;

struct TextValue {
  int32_t len;
  uint8_t bytes[kTextCapacity];
};
static_assert(sizeof(TextValue) == 1024);

constexpr int kPoolSlots = 960;
constexpr int kListArraySize = 513;    // list array indices 0..512
constexpr int kElementTableSize = 257; // element table indices 0..256
constexpr int kWorkValues = 43;

// Where the engine-wide text values lie (set up by text_system_init).
struct TextValueState {
  // The result value R and the two operand values.
  TextValue* result = nullptr;
  TextValue* operand2 = nullptr;
  TextValue* operand3 = nullptr;
  // Permanent values taken at start-up, in this order.
  TextValue* list_array = nullptr;     // [513]
  TextValue* element_table = nullptr;  // [257]
  TextValue* work_values = nullptr;    // [43]
};
extern TextValueState text_values;

// Sets up the pool in the arena and takes the permanent values. Needs arena_init.
void text_system_init();

// Scratch pool.
TextValue* text_take();
void text_take_array(TextValue** array, int n);  // fills array[0..n]
void text_release(TextValue* slot);              // must be the most recently taken slot
int text_pool_in_use();

// Bridges for C++ callers (tests, platform layers). text_assign cuts at 1020.
void text_assign(TextValue& dst, std::string_view s);
std::string_view text_view(const TextValue& t);
std::string text_string(const TextValue& t);
TextValue make_text(std::string_view s);
// Writes a NUL after the last byte when there is room and returns the bytes.
const char* text_cstr(TextValue& t);

// The operations.
void text_copy(TextValue& dst, const TextValue& src);
void text_append(TextValue& dst, const TextValue& src);           // cut at 1020
bool text_append_bounded(TextValue& dst, const TextValue& src);   // refuses as a whole
bool text_equal(const TextValue& a, const TextValue& b);
int text_order(const TextValue& a, const TextValue& b);
int32_t text_len(const TextValue& t);
TextValue& field_get(const TextValue& list, int32_t n, uint8_t sep);
TextValue& field_set(const TextValue& list, int32_t n, const TextValue& new_text, uint8_t sep);
int32_t field_count(const TextValue& list, uint8_t sep);
// Field n of list read as thousandths (a missing field reads 0), and read in
// the integer form: the decimal truncated toward zero.
int32_t field_thousandths(const TextValue& list, int32_t n, uint8_t sep);
inline int32_t field_integer(const TextValue& list, int32_t n, uint8_t sep) {
  return field_thousandths(list, n, sep) / 1000;
}
// The length field_set would give, without building it.
int64_t field_set_length(const TextValue& list, int32_t n, int32_t new_len, uint8_t sep);
// list := field_set(list, n, text, sep) when the result fits in 1020 bytes;
// false (list unchanged) otherwise.
bool field_put(TextValue& list, int32_t n, const TextValue& text, uint8_t sep);
int32_t text_to_int(const TextValue& t);
TextValue& int_to_text(int32_t v);
TextValue& int_to_hex(int32_t v);
int32_t text_to_thousandths(const TextValue& t);
TextValue& thousandths_to_text(int32_t v);
TextValue& text_chr(int32_t v);
int32_t text_asc(const TextValue& t);
TextValue& text_upper(const TextValue& t);
TextValue& text_lower(const TextValue& t);
TextValue& text_trim(const TextValue& t);
TextValue& text_mid(const TextValue& t, int32_t start, int32_t count);
TextValue& text_left(const TextValue& t, int32_t count);
TextValue& text_right(const TextValue& t, int32_t count);
TextValue& text_drop_right(const TextValue& t, int32_t n);
TextValue& text_drop_left(const TextValue& t, int32_t n);
int32_t text_find(const TextValue& t, const TextValue& needle, int32_t start);
TextValue& text_replace(const TextValue& t, const TextValue& old_text, const TextValue& new_text);
TextValue& text_repeat(const TextValue& t, int32_t n);
void list_sort(int32_t lo, int32_t hi);
