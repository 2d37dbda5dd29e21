// Sessions of several engines on ENet over UDP: every machine is connected to
// every other (a full mesh), the one that created the session is the host and
// hands out player identifiers, and when the host leaves the machine with the
// lowest remaining identifier takes its place. Sessions on the local network
// are found by a UDP broadcast. Depends on nothing of the engine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The port a session listens on when none is chosen.
constexpr uint16_t kNetioDefaultPort = 47624;

struct NetioConfig {
  bool create = false;       // true: create the session; false: join one
  std::string address;       // join: the host's name or IPv4 address
  uint16_t port = kNetioDefaultPort;  // create: the port to listen on; join: the host's port
  std::string session_name;  // create: the name others see in their session list
  std::string player_name;   // this machine's player
  int connect_ms = 3000;     // join: how long to wait for the host and the other players
};

enum class NetioEventKind : uint8_t {
  packet,       // a game packet from another player
  joined,       // a player joined the session
  left,         // a player left (or was lost)
  became_host,  // this machine is now the host
};

// What the service thread reports. data/size are valid only during the call;
// name is the player's name ("" when it has none).
struct NetioEvent {
  NetioEventKind kind;
  uint32_t player;
  const uint8_t* data;
  size_t size;
  const char* name;
};
using NetioHandler = void (*)(const NetioEvent& event, void* user);

// Creates or joins a session and starts the service thread, which calls the
// handler for every event until netio_close. Joining waits (up to
// connect_ms) for the host and for every player already in the session.
// False with the reason in error when the session cannot be opened.
bool netio_open(const NetioConfig& config, NetioHandler handler, void* user, std::string& error);
// Leaves the session: the other players are told, the thread ends. Safe to
// call when nothing is open.
void netio_close();
bool netio_active();

// Sends a game packet to every other player of the session (reliably, in
// order). Copies the bytes; the service thread sends them.
void netio_send_all(const uint8_t* data, size_t size);

// This machine's player identifier (1 for the creator of a session, then 2,
// 3, ... in joining order), 0 when no session is open; and whether it is the
// host now.
uint32_t netio_own_player();
bool netio_is_host();
// The port this machine listens on (0 when no session is open).
uint16_t netio_own_port();

// Sessions that listen on port and answer within wait_ms: with no address,
// those on the local network (a broadcast query) and on this machine; with
// one, the session of that host only.
struct NetioSession {
  std::string name;
  std::string address;  // dotted IPv4
  uint16_t port;
};
int netio_sessions_find(uint16_t port, int wait_ms, NetioSession* out, int max, const std::string& address = "");

// Splits "HOST[:PORT]": false when the port is not a number from 1 to 65535
// or the host part is empty.
bool netio_address_split(const std::string& text, std::string& host, uint16_t& port);
