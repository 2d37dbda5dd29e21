// Network play: the session opened at start-up (netmode.ini: the
// "Network connection" dialog, or the settings written by kit), the packets
// machines send each other, the receiver, and the synchronisation inside the
// brain pass. Depends on core, the brain runtime, the project's element
// table and network list, the simulation's element routines, the 2D widgets
// and platform/netio.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/element_state.h"
#include "core/startup.h"
#include "platform/netio/netio.h"
#include "project/project.h"

// Machine numbers 0 .. 100, each with its activity counter.
constexpr int32_t kMachineNumberMax = 100;
constexpr int kActivityCounters = kMachineNumberMax + 1;
// A receive slot: the freshness word (0 once values have arrived, -1 before
// that and while the receiver replaces them) and up to 14 values in packet
// order.
constexpr int kReceiveSlotWords = 15;
constexpr int kSentValuesMax = 14;
// Packets are built into and received into buffers of this size.
constexpr size_t kPacketBufferSize = 23552;
constexpr int32_t kSendInterval = 90;
constexpr int32_t kPacketHeaderSize = 6;
// The list part begins with this word where an element index would be.
constexpr int32_t kListMarker = -1;

// Network flag bits (element field 47, record offset 148).
enum : uint32_t {
  kNetVelocity = 1u << 0,
  kNetPosition = 1u << 1,
  kNetPositionSmoothing = 3u << 2,
  kNetSpin = 1u << 4,
  kNetRotation = 1u << 5,
  kNetRotationSmoothing = 3u << 6,
  kNetOnBit = 1u << 8,
  kNetVisibleBit = 1u << 9,
  kNetFrame = 1u << 10,
};
// An element takes part when it has a bit besides the smoothing bits.
inline bool network_takes_part(uint32_t flags) { return (flags & ~(kNetPositionSmoothing | kNetRotationSmoothing)) != 0; }
// The number of value bytes an element's entry carries after its index.
size_t network_entry_bytes(uint32_t flags);

// Everything network play keeps. The words the receiver thread writes are
// atomics, each written and read whole; the rest belongs to the main thread.
struct NetworkState {
  // Shared with the receiver.
  std::atomic<int32_t> mode{0};              // -1 while a session is open
  std::atomic<int32_t> host_flag{0};         // -1 on the host
  std::atomic<int32_t> mismatch{0};          // -1 once a foreign packet arrived
  std::atomic<int32_t> send_countdown{0};
  std::atomic<int32_t> packets_since_send{0};
  std::atomic<int32_t> active_machines{0};
  std::atomic<int32_t> own_number_heard{0};  // a packet carried the own number
  std::atomic<int32_t> machine_number{0};
  std::atomic<int32_t> activity[kActivityCounters]{};
  std::atomic<int32_t> slots[kElements][kReceiveSlotWords]{};
  std::atomic<int32_t> list_values[kNetworkListItems]{};
  std::atomic<int32_t> list_fresh[kNetworkListItems]{};
  // What the receiver reads packets against, copied by the main thread at
  // every brain pass: the consistency value, the last element, the network
  // words of the elements and the length of the list.
  // Until the first pass of a run there is nothing to compare with, and
  // packets are ignored.
  std::atomic<int32_t> layout_ready{0};
  std::atomic<uint32_t> layout_consistency{0};
  std::atomic<int32_t> layout_last{-1};
  std::atomic<uint32_t> layout_flags[kElements]{};
  std::atomic<int32_t> layout_list_count{0};
  // Counts for tests and the fault bench.
  std::atomic<uint32_t> packets_received{0};
  std::atomic<uint32_t> packets_malformed{0};
  std::atomic<uint32_t> packets_foreign{0};
  // Main thread only.
  uint32_t packets_sent = 0;
  int32_t settle_countdown = 0;  // the incoming-state countdown
  int32_t outgoing[kElements][kSentValuesMax]{};
  int32_t remembered_position[kElements][3]{};
  int32_t remembered_rotation[kElements][3]{};
  int32_t remembered_velocity[kElements][3]{};
  int32_t remembered_spin[kElements][3]{};
  uint32_t remembered_flags[kElements]{};
  uint32_t remembered_picture[kElements]{};
};
NetworkState& network_state();

// Every receive slot and list value empty, the counters, flags and
// countdowns cleared, network mode 0.
void network_state_clear();

// The packet this machine sends now: the header, the entries of the elements
// it owns (the host: machine 0 and its own number; others: their own) and
// the list part, never longer than kPacketBufferSize.
std::vector<uint8_t> network_packet_build();
// A packet from another machine, as the receiver takes it: ignored unless a
// session is open, a different consistency value sets the mismatch flag,
// otherwise the sender's activity counter, the receive slots and the list
// values are filled and the early send is asked for once every active
// machine was heard. A packet whose lengths, counts or offsets do not fit is
// dropped whole and counted. Returns false for a malformed packet.
bool network_packet_take(const uint8_t* data, size_t size);

// Once per brain pass, after it: every 128 steps the counters halved and the
// active machines counted; the send countdown and the send.
void network_step();
// Where packets go: the session's send to all players (tests capture them).
extern void (*network_send)(const uint8_t* data, size_t size);

// The brain pass's synchronisation (the brain runtime's network hooks).
void network_apply_received();
void network_before_brain(int32_t element);
void network_after_brain(int32_t element);
void network_after_pass();
void network_global_set(int32_t n, int32_t v);
// True when this machine publishes element e (the others' copies follow it).
bool network_owns(int32_t e);

// The brain functions' words.
int32_t network_machine_status(int32_t n);
int32_t network_mismatch_read();

// System messages of the session («"name" has joined», ...): queued by the
// receiver, shown by the main thread (the connection dialog's message window
// or the message log and standard error).
void network_system_message(const std::string& text);
std::vector<std::string> network_system_messages_take();
// Shows what the queue holds (the main thread, once per pass and in the dialog).
void network_messages_show();

// The session's settings from netmode.ini written as "key = value" lines.
struct NetmodeSettings {
  bool dialog = true;  // the file holds no settings: ask with the dialog
  bool create = false;
  std::string address;  // join: "" = the first session found on the local network
  uint16_t port = 0;    // 0 = the default port
  std::string session;
  std::string player;
};
// Reads netmode.ini's text. False with the message naming the bad line.
bool netmode_parse(const std::string& text, NetmodeSettings& settings, std::string& error);

// The computer's name ("Session" when it has none) and the user's log-on
// name ("unknown"): the defaults of the session name and of a joiner's name.
std::string computer_name();
std::string logon_name();
// The receiver's handler of the session's events.
void network_session_event(const NetioEvent& event, void* user);

// Start-up's network steps and the brain functions' hooks.
bool network_open();
void network_close();
void network_hooks_fill(StartupHooks& hooks);
