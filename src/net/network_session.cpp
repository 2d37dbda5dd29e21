// Opening and closing the session at start-up and exit: netmode.ini's
// settings (or the "Network connection" dialog when it holds none), the
// receiver's events (packets, players joining and leaving, becoming host),
// the failure questions, and the hooks that put network play into the brain
// pass. Depends on core (files, messages, automation), the brain runtime and
// platform/netio.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "brain/brain_runtime.h"
#include "core/automation.h"
#include "core/files.h"
#include "core/user_messages.h"
#include "net/connection_dialog.h"
#include "net/net.h"
#include "platform/netio/netio.h"

namespace {

// Text made up of blanks alone gives an empty string, because the first index runs up to the end
// and leaves a length of 0.
std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::string player_label(const char* name) { return name && *name ? name : "unknown"; }

}  // namespace

// Messages are only queued here and appear when network_messages_show() runs. The result of
// network_packet_take() is not needed, as it keeps its own counters.
void network_session_event(const NetioEvent& e, void*) {
  NetworkState& s = network_state();
  switch (e.kind) {
    case NetioEventKind::packet:
      network_packet_take(e.data, e.size);
      break;
    case NetioEventKind::joined:
      network_system_message("\"" + player_label(e.name) + "\" has joined\r\n");
      break;
    case NetioEventKind::left:
      network_system_message("\"" + player_label(e.name) + "\" has left");
      break;
    case NetioEventKind::became_host:
      // From here on network_owns() also claims the elements marked 0, so this machine publishes
      // them instead of following them.
      s.host_flag = -1;
      network_system_message("You have become the host\r\n");
      break;
  }
}

namespace {

// The five hooks are set and removed together, because the pass relies on the whole sequence: the
// fields remembered before a brain are what the hook after it compares with or puts back.
void pass_hooks(bool on) {
  BrainRuntimeHooks& h = brain_runtime_hooks;
  h.net_apply_received = on ? network_apply_received : nullptr;
  h.net_before_brain = on ? network_before_brain : nullptr;
  h.net_after_brain = on ? network_after_brain : nullptr;
  h.net_after_pass = on ? network_after_pass : nullptr;
  h.net_global_set = on ? network_global_set : nullptr;
}

// A file that cannot be opened reads as empty text, which netmode_parse() accepts and answers with
// the dialog. Reading stops once 65536 bytes are held.
std::string read_whole(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 65536) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

}  // namespace

std::string computer_name() {
  // The buffer starts zeroed and its last byte is withheld from gethostname, so a name that fills
  // the rest is still terminated.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) == 0 && name[0]) return name;
  return "Session";
}

std::string logon_name() {
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return "unknown";
}

namespace {

// Opens the session netmode.ini's settings describe. False after telling the
// user why.
bool session_from_settings(const NetmodeSettings& n) {
  NetioConfig c;
  c.create = n.create;
  c.port = n.port ? n.port : kNetioDefaultPort;
  c.session_name = n.session.empty() ? computer_name() : n.session;
  c.player_name = n.player.empty() ? (n.create ? "unknown" : logon_name()) : n.player;
  c.address = n.address;
  // Joining without an address takes the first session the search reports, along with that
  // session's port, which may differ from the one searched on.
  if (!n.create && c.address.empty()) {
    NetioSession found[1];
    if (netio_sessions_find(c.port, 1500, found, 1) == 0) {
      std::fprintf(stderr, "network: no session found on the local network (port %u)\n", unsigned(c.port));
      user_message("Could not find host!", " OK ");
      return false;
    }
    c.address = found[0].address;
    c.port = found[0].port;
  }
  std::string error;
  if (!netio_open(c, network_session_event, nullptr, error)) {
    std::fprintf(stderr, "network: %s\n", error.c_str());
    user_message(n.create ? "Could not host session!" : "Could not join session!", " OK ");
    return false;
  }
  return true;
}

}  // namespace

void network_messages_show() {
  // The queue is emptied in one go and each text is a copy, so the line ends that some messages
  // carry can be cut off here.
  for (std::string text : network_system_messages_take()) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::fprintf(stderr, "network: %s\n", text.c_str());
    if (automation_logging()) automation_log("network: " + text);
  }
}

// The settings are reset first, so nothing from an earlier call survives. On false they may be
// partly filled, and error names the line where there is one to name.
bool netmode_parse(const std::string& text, NetmodeSettings& settings, std::string& error) {
  settings = NetmodeSettings{};
  bool role = false;
  size_t at = 0;
  // With <= even empty text passes through once, as a blank line. Setting at to one past the end
  // of the last line is what stops the loop.
  for (int line_number = 1; at <= text.size(); ++line_number) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmed(text.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // Returning false from here lets each failing branch report and leave in one statement.
    const auto bad = [&](const std::string& why) {
      error = "netmode.ini line " + std::to_string(line_number) + ": \"" + line + "\" " + why;
      return false;
    };
    // The first equals sign divides the line, so a value may contain further ones. Keys are put in
    // lower case, but the role's value must match exactly.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return bad("is not a setting (key = value)");
    std::string key = trimmed(line.substr(0, eq));
    for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    const std::string value = trimmed(line.substr(eq + 1));
    if (key == "role") {
      if (value != "host" && value != "join") return bad("names no role (host or join)");
      settings.create = value == "host";
      role = true;
    } else if (key == "address") {
      std::string host;
      // The port starts from the one already set. Lines are taken in order, so a later port line
      // replaces a port given with the address.
      uint16_t port = settings.port;
      if (!netio_address_split(value, host, port)) return bad("is no address (HOST or HOST:PORT)");
      settings.address = host;
      settings.port = port;
    } else if (key == "port") {
      std::string host;
      uint16_t port = 0;
      // A made-up host in front lets the address splitter check the number: a value of 9000 is
      // tested as x:9000, and the host is thrown away.
      if (!netio_address_split("x:" + value, host, port)) return bad("is no port (1 to 65535)");
      settings.port = port;
    } else if (key == "session") {
      settings.session = value.substr(0, 200);
    } else if (key == "player") {
      settings.player = value.substr(0, 200);
    } else {
      return bad("is not a setting (role, address, port, session, player)");
    }
  }
  // Without a role the dialog asks, starting from the other settings.
  settings.dialog = !role;
  // A port, session or player without a role is fine, as the dialog starts from them. An address
  // alone is refused.
  if (!role && !settings.address.empty()) {
    error = "netmode.ini: address = needs role = join";
    return false;
  }
  return true;
}

bool network_open() {
  // The clearing comes before anything can open a session, so it cannot wipe out what the first
  // events record.
  network_state_clear();
  const std::string text = read_whole(text_string(file_state.base_folder) + "netmode.ini");
  NetmodeSettings settings;
  std::string error;
  bool open = false;
  if (!netmode_parse(text, settings, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    user_message(error, " OK ");
  } else if (settings.dialog) {
    open = connection_dialog(settings);
  } else {
    open = session_from_settings(settings);
  }
  // A bad file, a dialog that opened nothing and a failed session all end here. On an answer of 1
  // the program goes on with mode still 0 and no pass hooks, so the network code stays idle.
  if (!open) {
    // Going on alone, or ending here before the window exists.
    const int answer = user_message("Could not connect, launch anyway?", "OK|Cancel");
    netio_close();
    return answer == 1;
  }
  NetworkState& s = network_state();
  // Packets that arrive before mode is set are ignored by network_packet_take(). The hooks come
  // last, when the state they read is complete.
  s.host_flag = netio_is_host() ? -1 : 0;
  s.mode = -1;
  pass_hooks(true);
  return true;
}

void network_close() {
  // The hooks go first so that no pass calls into a closing session. The messages are shown after
  // netio has closed, so any queued up to then still appear.
  pass_hooks(false);
  netio_close();
  network_messages_show();
  network_state().mode = 0;
}

// These are set whether or not a session opens, so the brain functions get an answer when playing
// alone too. The pass hooks are left to network_open().
void network_hooks_fill(StartupHooks& hooks) {
  hooks.network_open = network_open;
  hooks.network_close = network_close;
  BrainRuntimeHooks& h = brain_runtime_hooks;
  h.net_machine_number = [] { return int32_t(network_state().machine_number); };
  h.net_machine_number_set = [](int32_t n) {
    // Out-of-range numbers are pulled to the nearest end, so -5 becomes 0. The packet header has
    // 16 bits for this number.
    network_state().machine_number = n < 0 ? 0 : n > kMachineNumberMax ? kMachineNumberMax : n;
  };
  h.net_machine_status = network_machine_status;
  h.net_mismatch = network_mismatch_read;
  h.net_mode = [] { return int32_t(network_state().mode); };
  h.net_host = [] { return int32_t(network_state().host_flag); };
}
