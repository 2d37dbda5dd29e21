// The session layer on ENet: one ENet host per engine, a reliable connection
// to every other player, the joining handshake (the host gives out
// identifiers and the list of players to connect to), host migration, the
// service thread, and the LAN query answered on the session's own socket.
// Depends on ENet only.
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/netio/netio.h"

namespace {

// The first byte of every ENet packet says what it carries.
enum : uint8_t {
  kMessageHello = 'H',      // joiner -> host: name
  kMessageWelcome = 'W',    // host -> joiner: identifiers and the players to connect to
  kMessagePeerHello = 'P',  // joiner -> each other player: its identifier and name
  kMessageGame = 'G',       // a game packet
};
// These tags open the bare datagrams of the session search, which are not ENet packets. An answer
// carries the tag, the port in two bytes and the session name.
constexpr char kQuery[4] = {'G', 'L', 'M', 'Q'};
constexpr char kAnswer[4] = {'G', 'L', 'M', 'R'};
// Counts this machine too, so members holds at most 99 entries where on_receive admits players. It
// is also the number of peer slots of the ENet host.
constexpr size_t kMaxPlayers = 100;
// Must stay at or below 255, since put_name writes the length as a single byte.
constexpr size_t kMaxName = 200;
// A lost player is noticed within a few seconds rather than ENet's thirty.
constexpr enet_uint32 kTimeoutMinimumMs = 3000;
constexpr enet_uint32 kTimeoutMaximumMs = 8000;

// Another player of the session; this machine has no entry. The peer belongs to the ENet host,
// which reuses the slot after a disconnect, so the entry has to go when that event arrives.
struct Member {
  ENetPeer* peer;
  uint32_t id;
  std::string name;
};

// The state of the one session a process can have. The thread that calls netio_open uses it until
// the service thread starts, and netio_close takes it back after joining that thread. In between,
// other threads reach it through the atomics and the outbox.
struct Session {
  ENetHost* host = nullptr;
  std::thread thread;
  std::atomic<bool> quit{false};
  std::mutex out_mutex;
  // Complete game packets, type byte included, waiting for the service thread; guarded by
  // out_mutex.
  std::vector<std::vector<uint8_t>> outbox;
  NetioHandler handler = nullptr;
  void* user = nullptr;
  std::vector<Member> members;  // the service thread's once it runs
  std::atomic<uint32_t> own_id{0};
  std::atomic<uint32_t> host_id{0};
  std::atomic<bool> active{false};
  std::atomic<uint16_t> port{0};
  // The identifier the next joiner gets if this machine is the host; 1 belongs to the creator.
  uint32_t next_id = 2;
  std::string session_name;
  std::string player_name;
};
Session g;

bool enet_ready() {
  // Runs once, at the first call; a failure is remembered and not tried again.
  static const bool ok = enet_initialize() == 0;
  return ok;
}

// Low byte first, as Reader::u16 expects: port 47624 (0xBA08) is sent as 08 BA.
void put_u16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put_u32(std::vector<uint8_t>& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
}
// Writes a length byte and then the bytes, with no terminator; an empty name is a single 0.
void put_name(std::vector<uint8_t>& b, const std::string& name) {
  const size_t n = std::min(name.size(), kMaxName);
  b.push_back(uint8_t(n));
  b.insert(b.end(), name.begin(), name.begin() + long(n));
}

// Reads what a peer sent; every read checks the bytes left first.
struct Reader {
  const uint8_t* p;
  size_t left;
  bool ok = true;
  // A failed read is final: ok stays false and every later read gives 0 or an empty string.
  // Callers can therefore read a whole message and test ok once at the end, before they use the
  // values.
  bool need(size_t n) {
    if (!ok || left < n) ok = false;
    return ok;
  }
  uint32_t u8() {
    if (!need(1)) return 0;
    --left;
    return *p++;
  }
  uint32_t u16() {
    if (!need(2)) return 0;
    const uint32_t v = p[0] | uint32_t(p[1]) << 8;
    p += 2, left -= 2;
    return v;
  }
  uint32_t u32() {
    if (!need(4)) return 0;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t(p[k]) << (8 * k);
    p += 4, left -= 4;
    return v;
  }
  std::string name() {
    const uint32_t n = u8();
    if (!need(n)) return {};
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n, left -= n;
    return s;
  }
};

void send_to(ENetPeer* peer, const std::vector<uint8_t>& bytes) {
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  // ENet owns the packet only when the send was accepted; otherwise it must be freed here.
  if (enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
}

// Calls the handler directly, in the service thread or, while joining, in the thread that is still
// inside netio_open. The outbox lock is not held, so a handler may call netio_send_all. It must
// not call netio_close, which would have the service thread join itself.
void report(NetioEventKind kind, uint32_t player, const std::string& name, const uint8_t* data = nullptr,
            size_t size = 0) {
  if (!g.handler) return;
  const NetioEvent event{kind, player, data, size, name.c_str()};
  g.handler(event, g.user);
}

// Null means a peer that is connected but not yet admitted as a player. The pointer holds only
// until members changes.
Member* member_of(ENetPeer* peer) {
  for (Member& m : g.members)
    if (m.peer == peer) return &m;
  return nullptr;
}

// Guards against a peer that announces itself with 0, with this machine's identifier or with one
// that a member already has.
bool id_in_use(uint32_t id) {
  if (id == 0 || id == g.own_id) return true;
  for (const Member& m : g.members)
    if (m.id == id) return true;
  return false;
}

void add_member(ENetPeer* peer, uint32_t id, const std::string& name) {
  g.members.push_back(Member{peer, id, name});
  // Joiners keep this count too, not just the host: adding player 5 moves next_id from 3 to 6.
  g.next_id = std::max(g.next_id, id + 1);
  report(NetioEventKind::joined, id, name);
}

std::vector<uint8_t> peer_hello() {
  std::vector<uint8_t> b{kMessagePeerHello};
  put_u32(b, g.own_id);
  put_name(b, g.player_name);
  return b;
}

// The host's answer to a joiner: its identifier, the host's, the host's
// name, and every other player with the address the host reaches it at.
void welcome(ENetPeer* peer, const std::string& name) {
  // The newcomer joins members only after the list is written, so it is not told to connect to
  // itself. With host 1 and player 2 present, it gets identifier 3 and a list holding just 2; the
  // host's own entry is left out because that connection already exists.
  const uint32_t id = g.next_id++;
  std::vector<uint8_t> b{kMessageWelcome};
  put_u32(b, id);
  put_u32(b, g.own_id);
  put_name(b, g.player_name);
  put_u16(b, uint16_t(g.members.size()));
  for (const Member& m : g.members) {
    put_u32(b, m.id);
    put_u32(b, m.peer->address.host);  // as stored: network byte order
    put_u16(b, m.peer->address.port);
    put_name(b, m.name);
  }
  send_to(peer, b);
  add_member(peer, id, name);
}

// The lowest identifier still in the session is the host.
void host_lost() {
  // Each machine works this out alone, without a message. If host 1 leaves players 2 and 4, both
  // settle on 2, and only 2 reports became_host.
  uint32_t lowest = g.own_id;
  for (const Member& m : g.members) lowest = std::min(lowest, m.id);
  g.host_id = lowest;
  if (lowest == g.own_id) report(NetioEventKind::became_host, g.own_id, g.player_name);
}

void peer_timeouts(ENetPeer* peer) { enet_peer_timeout(peer, 0, kTimeoutMinimumMs, kTimeoutMaximumMs); }

// Sorts a packet by whether its sender is already a player. Strangers can only introduce
// themselves, with a Hello to the host or a PeerHello carrying the identifier the host gave them;
// an accepted introduction returns early, past the disconnect at the end.
void on_receive(ENetPeer* peer, const uint8_t* data, size_t size) {
  if (size == 0) return;
  Member* m = member_of(peer);
  Reader r{data + 1, size - 1};
  if (m) {
    // From a player only game packets count. A repeated Hello is ignored, so one connection cannot
    // collect two identifiers.
    if (data[0] == kMessageGame) report(NetioEventKind::packet, m->id, m->name, data + 1, size - 1);
    return;
  }
  if (data[0] == kMessageHello && g.host_id == g.own_id && g.members.size() < kMaxPlayers - 1) {
    const std::string name = r.name();
    if (r.ok) return welcome(peer, name);
  } else if (data[0] == kMessagePeerHello && g.members.size() < kMaxPlayers - 1) {
    const uint32_t id = r.u32();
    const std::string name = r.name();
    if (r.ok && !id_in_use(id)) return add_member(peer, id, name);
  }
  // Anything else from a peer that is not a player ends its connection.
  enet_peer_disconnect(peer, 0);
}

void on_event(const ENetEvent& e) {
  switch (e.type) {
    case ENET_EVENT_TYPE_CONNECT:
      // The peer is not a player yet; its first message decides that in on_receive.
      peer_timeouts(e.peer);
      break;
    case ENET_EVENT_TYPE_RECEIVE:
      on_receive(e.peer, e.packet->data, e.packet->dataLength);
      // Freed only after the handler has returned, since the event's data points into this packet.
      enet_packet_destroy(e.packet);
      break;
    case ENET_EVENT_TYPE_DISCONNECT: {
      const auto it = std::find_if(g.members.begin(), g.members.end(), [&](const Member& m) { return m.peer == e.peer; });
      // A peer that was never admitted was never reported as joined, so it is not reported as left
      // either.
      if (it == g.members.end()) break;
      const Member gone = *it;
      // Must come before host_lost, or the departed host would still be the lowest identifier. The
      // copy in gone keeps its identifier and name for the report.
      g.members.erase(it);
      report(NetioEventKind::left, gone.id, gone.name);
      if (gone.id == g.host_id) host_lost();
      break;
    }
    case ENET_EVENT_TYPE_NONE:
      break;
  }
}

// The LAN query arrives on the session's own socket; only the host answers.
int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*) {
  // ENet calls this for each datagram before parsing it: 0 lets ENet go on with it, 1 says it has
  // been dealt with.
  if (host->receivedDataLength < 4 || std::memcmp(host->receivedData, kQuery, 4) != 0) return 0;
  if (g.host_id != g.own_id) return 1;
  std::vector<uint8_t> b(kAnswer, kAnswer + 4);
  put_u16(b, g.port);
  put_name(b, g.session_name);
  ENetBuffer buffer{b.data(), b.size()};
  // Goes out on the raw socket, because the asker has no ENet connection.
  enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
  return 1;
}

void flush_outbox() {
  std::vector<std::vector<uint8_t>> out;
  {
    std::lock_guard<std::mutex> lock(g.out_mutex);
    // Swapping keeps the lock short: callers of netio_send_all do not wait while ENet queues the
    // packets.
    out.swap(g.outbox);
  }
  for (const auto& bytes : out)
    for (const Member& m : g.members) send_to(m.peer, bytes);
}

void service_loop() {
  while (!g.quit.load()) {
    flush_outbox();
    ENetEvent e;
    // Waits at most 2 ms for traffic, which also bounds how long a packet in the outbox waits on a
    // quiet network.
    int r = enet_host_service(g.host, &e, 2);
    while (r > 0) {
      on_event(e);
      // Takes the events already queued before the next flush and wait.
      r = enet_host_check_events(g.host, &e);
    }
  }
}

// Call only when no service thread is running. Destroying the ENet host frees its peers, so the
// members that point to them are dropped along with it.
void session_clear() {
  if (g.host) enet_host_destroy(g.host);
  g.host = nullptr;
  g.members.clear();
  g.outbox.clear();
  g.own_id = 0;
  g.host_id = 0;
  g.port = 0;
  g.next_id = 2;
  g.handler = nullptr;
  g.active = false;
}

bool create_host(uint16_t port, std::string& error) {
  ENetAddress address{ENET_HOST_ANY, port};
  g.host = enet_host_create(&address, kMaxPlayers, 1, 0, 0);
  if (!g.host) {
    error = "cannot listen on UDP port " + std::to_string(port);
    return false;
  }
  g.host->intercept = intercept;
  ENetAddress bound{};
  // With port 0 the system picks a free port, so the real one is read back from the socket.
  if (enet_socket_get_address(g.host->socket, &bound) == 0) g.port = bound.port;
  return true;
}

using Clock = std::chrono::steady_clock;

// Joining: the host first, then every player the host names.
bool join(const NetioConfig& c, std::string& error) {
  // A joiner listens as well, on any free port, because players who join later connect to it
  // directly. On failure join simply returns, and netio_open cleans up through session_clear.
  if (!create_host(0, error)) return false;
  ENetAddress address{};
  if (enet_address_set_host(&address, c.address.c_str()) != 0) {
    error = "unknown host " + c.address;
    return false;
  }
  address.port = c.port;
  ENetPeer* host_peer = enet_host_connect(g.host, &address, 1, 0);
  if (!host_peer) {
    error = "cannot connect to " + c.address;
    return false;
  }
  // A player named by the host whose connection has been started but is not yet made.
  struct Pending {
    ENetPeer* peer;
    uint32_t id;
    std::string name;
  };
  std::vector<Pending> pending;
  bool welcomed = false;
  // One time limit for the whole join, not one for each player.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(c.connect_ms);
  while (Clock::now() < deadline) {
    // Complete once the host has answered and no connection is outstanding; if the host was alone,
    // that is right after its welcome.
    if (welcomed && pending.empty()) return true;
    ENetEvent e;
    if (enet_host_service(g.host, &e, 20) <= 0) continue;
    if (e.type == ENET_EVENT_TYPE_CONNECT) {
      peer_timeouts(e.peer);
      if (e.peer == host_peer) {
        std::vector<uint8_t> b{kMessageHello};
        put_name(b, g.player_name);
        send_to(host_peer, b);
      }
      const auto it = std::find_if(pending.begin(), pending.end(), [&](const Pending& p) { return p.peer == e.peer; });
      if (it != pending.end()) {
        // Needs own_id, which is set by then: connections to these players are started only while
        // the welcome is read, and their events arrive in later rounds.
        send_to(e.peer, peer_hello());
        add_member(it->peer, it->id, it->name);
        pending.erase(it);
      }
    } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
      const uint8_t* d = e.packet->data;
      const size_t n = e.packet->dataLength;
      if (!welcomed && e.peer == host_peer && n > 0 && d[0] == kMessageWelcome) {
        Reader r{d + 1, n - 1};
        // The reads must follow the order in which welcome writes the fields; the declarators are
        // evaluated from left to right.
        const uint32_t own = r.u32(), host = r.u32();
        const std::string host_name = r.name();
        const uint32_t count = r.u16();
        std::vector<Pending> others;
        // The count comes from the network and can be as high as 65535, so the loop also stops at
        // the first short read and at kMaxPlayers.
        for (uint32_t k = 0; k < count && r.ok && others.size() < kMaxPlayers; ++k) {
          Pending p{nullptr, r.u32(), {}};
          ENetAddress a{};
          a.host = r.u32();
          a.port = uint16_t(r.u16());
          p.name = r.name();
          if (!r.ok) break;
          p.peer = enet_host_connect(g.host, &a, 1, 0);
          if (p.peer) others.push_back(p);
        }
        // A truncated welcome, or one with a zero identifier, is not accepted, and the join keeps
        // waiting until the deadline.
        if (r.ok && own != 0 && host != 0) {
          welcomed = true;
          g.own_id = own;
          g.host_id = host;
          pending = std::move(others);
          add_member(host_peer, host, host_name);
        }
      } else if (Member* m = member_of(e.peer); m && n > 0 && d[0] == kMessageGame) {
        // Players already admitted may send game packets while other connections are still being
        // made; these are passed on at once.
        report(NetioEventKind::packet, m->id, m->name, d + 1, n - 1);
      }
      enet_packet_destroy(e.packet);
    } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
      // Losing the host ends the join, even after its welcome.
      if (e.peer == host_peer) {
        error = "the host " + c.address + " did not answer";
        return false;
      }
      // A player who cannot be reached, or who leaves meanwhile, no longer holds up the join.
      std::erase_if(pending, [&](const Pending& p) { return p.peer == e.peer; });
    }
  }
  error = welcomed ? "not every player of the session answered" : "no session at " + c.address;
  return false;
}

}  // namespace

bool netio_open(const NetioConfig& config, NetioHandler handler, void* user, std::string& error) {
  if (g.active) {
    error = "a session is already open";
    return false;
  }
  if (!enet_ready()) {
    error = "the network layer cannot start";
    return false;
  }
  // Set before join, which already reports players and packets.
  g.handler = handler;
  g.user = user;
  g.session_name = config.session_name.substr(0, kMaxName);
  g.player_name = config.player_name.substr(0, kMaxName);
  g.quit = false;
  bool ok;
  if (config.create) {
    ok = create_host(config.port, error);
    if (ok) g.own_id = 1, g.host_id = 1, g.next_id = 2;
  } else {
    ok = join(config, error);
  }
  if (!ok) {
    session_clear();
    return false;
  }
  // Set before the thread starts, so that a handler answering the very first event can already use
  // netio_send_all.
  g.active = true;
  g.thread = std::thread(service_loop);
  return true;
}

void netio_close() {
  if (!g.active) return;
  g.quit = true;
  // From here on this thread alone uses the ENet host and members, so it can send what was still
  // in the outbox.
  if (g.thread.joinable()) g.thread.join();
  flush_outbox();
  // Say goodbye, and wait briefly for the others to confirm.
  for (const Member& m : g.members) enet_peer_disconnect_later(m.peer, 0);
  g.handler = nullptr;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(500);
  size_t open = g.members.size();
  while (open > 0 && Clock::now() < deadline) {
    ENetEvent e;
    if (enet_host_service(g.host, &e, 20) <= 0) continue;
    // Members stay listed during this wait so that their confirmations can be recognised; other
    // peers do not count. After 500 ms the session closes regardless.
    if (e.type == ENET_EVENT_TYPE_DISCONNECT && member_of(e.peer)) --open;
    if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
  }
  session_clear();
}

bool netio_active() { return g.active; }

void netio_send_all(const uint8_t* data, size_t size) {
  if (!g.active) return;
  std::vector<uint8_t> b;
  b.reserve(size + 1);
  // The type byte goes in front of the caller's bytes; on_receive strips it again before
  // reporting.
  b.push_back(kMessageGame);
  b.insert(b.end(), data, data + size);
  std::lock_guard<std::mutex> lock(g.out_mutex);
  g.outbox.push_back(std::move(b));
}

uint32_t netio_own_player() { return g.own_id; }
// Both identifiers are 0 without a session, so their being equal is not enough.
bool netio_is_host() { return g.active && g.own_id != 0 && g.own_id == g.host_id; }
uint16_t netio_own_port() { return g.port; }

// Uses a socket of its own and none of the session state, so no session has to be open. It returns
// early once max sessions are found, and 0 if the address cannot be resolved.
int netio_sessions_find(uint16_t port, int wait_ms, NetioSession* out, int max, const std::string& address) {
  if (!enet_ready() || max <= 0) return 0;
  ENetAddress target{};
  if (!address.empty() && enet_address_set_host(&target, address.c_str()) != 0) return 0;
  ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (s == ENET_SOCKET_NULL) return 0;
  enet_socket_set_option(s, ENET_SOCKOPT_BROADCAST, 1);
  // A wake-up with nothing to read must not block past the deadline.
  enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
  ENetBuffer query{const_cast<char*>(kQuery), sizeof kQuery};
  if (!address.empty()) {
    target.port = port;
    enet_socket_send(s, &target, &query, 1);
  } else {
    ENetAddress everyone{ENET_HOST_BROADCAST, port};
    enet_socket_send(s, &everyone, &query, 1);
    // Sessions on this machine, also where the loopback device takes no broadcast.
    ENetAddress here{};
    enet_address_set_host_ip(&here, "127.0.0.1");
    here.port = port;
    enet_socket_send(s, &here, &query, 1);
  }
  int found = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  while (found < max) {
    // Recomputed every round, so stray datagrams do not lengthen the total wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    if (enet_socket_wait(s, &condition, enet_uint32(left)) != 0 || !(condition & ENET_SOCKET_WAIT_RECEIVE)) continue;
    // The longest answer has 4 + 2 + 1 + 200 = 207 bytes.
    uint8_t data[512];
    ENetBuffer buffer{data, sizeof data};
    ENetAddress from{};
    const int n = enet_socket_receive(s, &from, &buffer, 1);
    // Also covers errors and empty reads, and keeps the subtraction below from wrapping.
    if (n < 4 || std::memcmp(data, kAnswer, 4) != 0) continue;
    Reader r{data + 4, size_t(n) - 4};
    NetioSession session;
    session.port = uint16_t(r.u16());
    session.name = r.name();
    char ip[64] = {};
    if (!r.ok || enet_address_get_host_ip(&from, ip, sizeof ip) != 0) continue;
    session.address = ip;
    // The same session answers the broadcast and the loopback query.
    const bool seen = std::any_of(out, out + found, [&](const NetioSession& o) {
      // The address is left out of the comparison, since a local session answers from its network
      // address and from 127.0.0.1.
      return o.port == session.port && o.name == session.name;
    });
    if (!seen) out[found++] = session;
  }
  enet_socket_destroy(s);
  return found;
}

bool netio_address_split(const std::string& text, std::string& host, uint16_t& port) {
  const size_t colon = text.rfind(':');
  host = text.substr(0, colon);
  if (host.empty()) return false;
  // Without a colon, port keeps the value the caller put there, such as a default.
  if (colon == std::string::npos) return true;
  const std::string digits = text.substr(colon + 1);
  // At most five digits, so std::stoul cannot throw; "pc:70000" passes here and fails the range
  // check below. host has already been overwritten when this returns false.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long v = std::stoul(digits);
  if (v < 1 || v > 65535) return false;
  port = uint16_t(v);
  return true;
}
