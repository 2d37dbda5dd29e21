// The network synchronisation list of the project's settings line and the
// consistency value machines compare before they take each other's values.
// Depends on core (text values, element records) and the element table.
#include <cstdint>

#include "core/element_record.h"
#include "core/element_state.h"
#include "project/run_loop.h"

namespace {

// A decimal number with an optional sign at text[i], blanks before it
// skipped; i moves past what was read. No digits read as 0.
int32_t number_at(const TextValue& t, int32_t& i) {
  const int32_t n = text_len(t);
  while (i < n && t.bytes[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (t.bytes[i] == '-' || t.bytes[i] == '+')) negative = t.bytes[i++] == '-';
  uint32_t v = 0;
  while (i < n && t.bytes[i] >= '0' && t.bytes[i] <= '9') v = v * 10 + uint32_t(t.bytes[i++] - '0');
  return int32_t(negative ? 0u - v : v);
}

}  // namespace

void network_list_parse(const TextValue& list) {
  run_state.network_list_count = 0;
  const int32_t n = text_len(list);
  int32_t i = 0;
  while (i < n && run_state.network_list_count < kNetworkListItems) {
    const int32_t item_start = i;
    NetworkListItem item{int32_t(uint32_t(number_at(list, i)) & 2047u), 0};
    while (i < n && list.bytes[i] == ' ') ++i;
    if (i < n && list.bytes[i] == '(') {
      ++i;
      item.machine = number_at(list, i);
    }
    // The rest of the item up to the next comma is ignored.
    while (i < n && list.bytes[i] != ',') ++i;
    // An empty item (",," or a trailing comma) is not one.
    bool blank = true;
    for (int32_t k = item_start; k < i; ++k)
      if (list.bytes[k] != ' ') blank = false;
    if (!blank) run_state.network_list[run_state.network_list_count++] = item;
    if (i < n) ++i;
  }
}

void network_consistency_compute() {
  uint32_t sum = 0;
  const int32_t last = elements.last < kElements ? elements.last : kElements - 1;
  for (int32_t e = 0; e <= last; ++e) sum += element_state(e).network_flags;
  for (int32_t k = 0; k < run_state.network_list_count; ++k)
    sum += uint32_t(run_state.network_list[k].global) + uint32_t(run_state.network_list[k].machine);
  run_state.network_consistency = sum;
}
