// The packet machines exchange (little-endian): the consistency value and the
// sender's machine number, one entry per element the sender owns with the
// values its network word selects, and the list part with the values of the
// shared globals. Building, reading and the send schedule.
// Depends on the element records, the project's network list, the brain
// globals and the tic counter.
#include <cstring>

#include "brain/brain.h"
#include "brain/brain_runtime.h"
#include "net/net.h"
#include "platform/netio/netio.h"

namespace {

NetworkState g_state;

void netio_send(const uint8_t* data, size_t size) { netio_send_all(data, size); }

void put_u32(std::vector<uint8_t>& b, uint32_t v) {
  // Lowest byte first, whatever the machine's own byte order: 0x01020304 goes out as 04 03 02 01.
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
}

uint32_t get_u32(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The value words of an entry, in packet order, and whether the display byte
// and the frame word follow.
int entry_words_before_byte(uint32_t flags) {
  // Each selected group holds one value per axis, so velocity and rotation together give 6 words,
  // which is 24 bytes.
  int n = 0;
  if (flags & kNetVelocity) n += 3;
  if (flags & kNetPosition) n += 3;
  if (flags & kNetSpin) n += 3;
  if (flags & kNetRotation) n += 3;
  return n;
}
bool entry_has_byte(uint32_t flags) { return flags & (kNetOnBit | kNetVisibleBit); }
bool entry_has_frame(uint32_t flags) { return flags & kNetFrame; }

}  // namespace

void (*network_send)(const uint8_t* data, size_t size) = netio_send;

NetworkState& network_state() { return g_state; }

// An entry carries no length of its own, so the fit test in network_packet_build() and the walk in
// network_packet_take() both rest on this size. Velocity with the display byte and the frame word
// gives 3 * 4 + 1 + 4 = 17 bytes; the element index in front is not counted.
size_t network_entry_bytes(uint32_t flags) {
  return size_t(entry_words_before_byte(flags)) * 4 + (entry_has_byte(flags) ? 1 : 0) + (entry_has_frame(flags) ? 4 : 0);
}

void network_state_clear() {
  NetworkState& s = g_state;
  s.mode = 0;
  s.host_flag = 0;
  s.mismatch = 0;
  s.send_countdown = 0;
  s.packets_since_send = 0;
  s.active_machines = 0;
  s.own_number_heard = 0;
  s.machine_number = 0;
  for (auto& a : s.activity) a = 0;
  // A first word of -1 marks a slot as holding nothing received. Clearing to 0 instead would make
  // follow() steer elements towards values that no machine sent. list_fresh below uses the same
  // convention.
  for (auto& slot : s.slots)
    for (auto& w : slot) w = -1;
  for (auto& v : s.list_values) v = 0;
  for (auto& f : s.list_fresh) f = -1;
  // Until network_apply_received() has filled in the layout, incoming packets are ignored, since
  // their entries could not be measured.
  s.layout_ready = 0;
  s.layout_consistency = 0;
  s.layout_last = -1;
  for (auto& f : s.layout_flags) f = 0;
  s.layout_list_count = 0;
  s.packets_received = 0;
  s.packets_malformed = 0;
  s.packets_foreign = 0;
  s.packets_sent = 0;
  s.settle_countdown = 0;
  std::memset(s.outgoing, 0, sizeof s.outgoing);
}

// An element belongs to the machine whose number it carries. One marked 0 belongs to the host, so
// it changes hands when host_flag does. What is owned is published and sent; the rest follows
// received values.
bool network_owns(int32_t e) {
  const int32_t machine = element_state(e).machine;
  const int32_t own = g_state.machine_number;
  if (machine == own) return true;
  return machine == 0 && g_state.host_flag == -1;
}

std::vector<uint8_t> network_packet_build() {
  NetworkState& s = g_state;
  std::vector<uint8_t> b;
  b.reserve(kPacketBufferSize);
  put_u32(b, run_state.network_consistency);
  const int32_t own = s.machine_number;
  b.push_back(uint8_t(own));
  b.push_back(uint8_t(uint32_t(own) >> 8));
  const int32_t last = elements.last < kElements ? elements.last : kElements - 1;
  for (int32_t e = 0; e <= last; ++e) {
    // The flags are not sent. The receiver measures the entry by its own flags for the same
    // element, so both machines must hold equal flags or every later entry is read from the wrong
    // place.
    const uint32_t flags = element_state(e).network_flags;
    if (!network_takes_part(flags) || !network_owns(e)) continue;
    // A full buffer ends the element entries; what did not fit goes next time.
    if (b.size() + 4 + network_entry_bytes(flags) > kPacketBufferSize) break;
    put_u32(b, uint32_t(e));
    const int32_t* out = s.outgoing[e];
    const int words = entry_words_before_byte(flags);
    for (int k = 0; k < words; ++k) put_u32(b, uint32_t(out[k]));
    if (entry_has_byte(flags)) b.push_back(uint8_t(out[words]));
    if (entry_has_frame(flags)) put_u32(b, uint32_t(out[words + 1]));
  }
  // The marker and the count take 8 bytes together, and so does each offset and value pair, which
  // is why both size tests ask for 8.
  if (run_state.network_list_count > 0 && b.size() + 8 <= kPacketBufferSize) {
    put_u32(b, uint32_t(kListMarker));
    // How many items follow is known only after the loop has passed over other machines' items, so
    // a zero holds the place and is overwritten afterwards.
    const size_t count_at = b.size();
    put_u32(b, 0);
    uint32_t count = 0;
    const int32_t* globals = brain_runtime().globals;
    for (int32_t k = 0; k < run_state.network_list_count && b.size() + 8 <= kPacketBufferSize; ++k) {
      const NetworkListItem& item = run_state.network_list[k];
      if (item.machine != own && item.machine != 0) continue;
      // Items are named by a byte offset into a table of 8-byte rows: item 3 is sent as 24, and
      // the reader divides by 8 to get 3 back.
      put_u32(b, uint32_t(k) * 8);
      put_u32(b, uint32_t(globals[item.global & int32_t(kGlobalMask)]));
      ++count;
    }
    for (int k = 0; k < 4; ++k) b[count_at + size_t(k)] = uint8_t(count >> (8 * k));
  }
  return b;
}

bool network_packet_take(const uint8_t* data, size_t size) {
  NetworkState& s = g_state;
  // True here means "not malformed", not "used": outside a session, or before the first layout,
  // the packet is dropped without being counted.
  if (s.mode != -1 || !s.layout_ready) return true;
  if (size < size_t(kPacketHeaderSize) || size > kPacketBufferSize) {
    ++s.packets_malformed;
    return false;
  }
  // A sender with another consistency value may lay out its entries differently, so nothing past
  // this word is read. The mismatch stays raised until network_mismatch_read() clears it.
  if (get_u32(data) != s.layout_consistency) {
    s.mismatch = -1;
    ++s.packets_foreign;
    return true;
  }
  const int32_t last = s.layout_last;
  const int32_t list_count = s.layout_list_count;

  // First the whole packet is checked, so that a bad one changes nothing.
  struct Entry {
    int32_t element;
    size_t at;
    uint32_t flags;
  };
  static thread_local Entry entries[kElements * 4];
  int entry_count = 0;
  size_t at = kPacketHeaderSize;
  size_t list_at = 0;
  uint32_t list_items = 0;
  // at never passes size: the header test sets it up and each entry is checked before it is
  // stepped over. The unsigned subtraction therefore cannot wrap.
  while (size - at >= 4) {
    const uint32_t index = get_u32(data + at);
    if (index == uint32_t(kListMarker)) {
      if (size - at < 8) break;
      list_items = get_u32(data + at + 4);
      list_at = at + 8;
      // Dividing the remaining bytes, rather than multiplying the received count, keeps a huge
      // count from overflowing the test.
      if (list_items > uint32_t(kNetworkListItems) || (size - list_at) / 8 < list_items) {
        ++s.packets_malformed;
        return false;
      }
      for (uint32_t k = 0; k < list_items; ++k) {
        const uint32_t offset = get_u32(data + list_at + size_t(k) * 8);
        if (offset % 8 != 0 || offset / 8 >= uint32_t(list_count)) {
          ++s.packets_malformed;
          return false;
        }
      }
      break;
    }
    // An index beyond this machine's elements ends the walk, because its entry has no known size.
    // The entries before it still count, but a list part behind it is not reached.
    if (last < 0 || index > uint32_t(last)) break;
    const uint32_t flags = s.layout_flags[index];
    const size_t bytes = network_entry_bytes(flags);
    if (size - at - 4 < bytes || entry_count == int(std::size(entries))) {
      ++s.packets_malformed;
      return false;
    }
    entries[entry_count++] = Entry{int32_t(index), at + 4, flags};
    at += 4 + bytes;
  }

  const uint32_t sender = uint32_t(data[4]) | uint32_t(data[5]) << 8;
  if (int32_t(sender) == s.machine_number) s.own_number_heard = 1;
  // Numbers above the maximum share the last counter, so the index stays inside the array.
  s.activity[sender > uint32_t(kMachineNumberMax) ? kMachineNumberMax : sender].fetch_add(1);
  for (int k = 0; k < entry_count; ++k) {
    const Entry& en = entries[k];
    std::atomic<int32_t>* slot = s.slots[en.element];
    // Not ready while its values are replaced, ready again after.
    slot[0] = -1;
    const uint8_t* p = data + en.at;
    const int words = entry_words_before_byte(en.flags);
    int w = 1;
    for (int j = 0; j < words; ++j, p += 4) slot[w++] = int32_t(get_u32(p));
    if (entry_has_byte(en.flags)) slot[w++] = *p++;
    if (entry_has_frame(en.flags)) slot[w++] = int32_t(get_u32(p));
    slot[0] = 0;
  }
  for (uint32_t k = 0; k < list_items; ++k) {
    const uint8_t* p = data + list_at + size_t(k) * 8;
    const uint32_t item = get_u32(p) / 8;
    // The value is stored before the item is marked fresh, since network_apply_received() copies
    // any item it finds marked.
    s.list_values[item] = int32_t(get_u32(p + 4));
    s.list_fresh[item] = 0;
  }
  ++s.packets_received;
  // Once every active machine was heard since the last send, send at once.
  if (s.packets_since_send.fetch_add(1) + 1 >= s.active_machines) s.send_countdown = 0;
  return true;
}

void network_step() {
  NetworkState& s = g_state;
  if (s.mode != -1) return;
  // Halving lets a silent machine fade out: a count of 5 becomes 2, then 1, then 0, and at 0 the
  // machine is no longer active.
  if (tic_counter % 128 == 0) {
    int32_t active = 0;
    for (auto& a : s.activity) {
      const int32_t halved = a.load() / 2;
      a = halved;
      if (halved > 0) ++active;
    }
    s.active_machines = active;
  }
  // fetch_sub gives the value before the subtraction, so a countdown of 1 sends in this step. One
  // set to 0 elsewhere also sends at the next step.
  if (s.send_countdown.fetch_sub(1) - 1 > 0) return;
  s.send_countdown = kSendInterval;
  s.packets_since_send = 0;
  const std::vector<uint8_t> packet = network_packet_build();
  if (packet.size() <= 4) return;
  network_send(packet.data(), packet.size());
  ++s.packets_sent;
}
