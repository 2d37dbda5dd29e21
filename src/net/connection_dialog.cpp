// The "Network connection" dialog, drawn on the canvas with the engine's own
// window and controls: the connection (the local network, or a host address
// typed), the sessions found there (listed again every three seconds), the
// session name, and Host (the default, Enter) and Join. Esc or the close box
// ends it without a session. Shown before the engine's display is set up, so
// it makes the window and the display it draws on.
// Depends on the 2D widgets and fonts, core input and start-up, and
// platform/netio.
#include "net/connection_dialog.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/automation.h"
#include "core/host_input.h"
#include "core/startup.h"
#include "core/user_messages.h"
#include "net/net.h"
#include "platform/display/display.h"
#include "platform/host/host.h"
#include "platform/netio/netio.h"
#include "scene/scene.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

// Canvas coordinates of the window. The controls are placed by offsets from these edges, and
// everything below the session list is placed from the list's bottom, so it moves with the font's
// line height.
constexpr int32_t kLeft = 100, kTop = 60, kRight = 540, kBottom = 420;
// At most five sessions are drawn and can be clicked; further ones stay in the list but have no
// row.
constexpr int32_t kListTop = 172, kListRows = 5;
constexpr int kListWaitMs = 250;
// Three seconds in nanoseconds. The ull suffix matters: 3,000,000,000 does not fit a signed 32-bit
// int.
constexpr uint64_t kRelistNanoseconds = 3000ull * 1000 * 1000;
constexpr int kMaxSessions = 32;
constexpr int kMessageLines = 3;

// The values are the one-based positions of the entries in kConnections: choose_connection stores
// the menu's choice here unchanged, so both must keep the same order.
enum Connection { kNone = 1, kLocal = 2, kAddress = 3 };
constexpr char kConnections[] = "<Select a network connection>|Local network (UDP broadcast)|A host address";

// What the dialog keeps between passes of its loop. selected is an index into sessions or -1, so
// whoever replaces or clears sessions must set it again in the same step.
struct Dialog {
  NetmodeSettings settings;
  int connection = kNone;
  std::string address;  // kAddress: HOST or HOST:PORT as typed
  bool listing = false;
  uint64_t listed_at = 0;
  std::vector<NetioSession> sessions;
  int selected = -1;
  TextValue name{};
  std::vector<std::string> messages;
  // Control numbers, assigned anew by each draw; the loop compares them with the control under the
  // pointer.
  int combo = -1, name_field = -1, host_button = -1, join_button = -1;
};

int32_t row_height() { return line_height() + 4; }

void text_at(std::string_view s, int32_t x, int32_t y) {
  TextValue t = make_text(s);
  write_text_at(t, x, y);
}

// Without a connection Host, Join and the name field are drawn grey or empty, and the loop ignores
// clicks and keys meant for them.
bool controls_enabled(const Dialog& d) { return d.connection != kNone; }

// Draws the whole dialog and registers its controls.
void draw(Dialog& d) {
  canvas_clear();
  draw_window(kLeft, kTop, kRight, kBottom, 1);
  controls_clear();
  const int32_t ink = panel_colour(49, 0), grey = nearest_cube_colour(140, 140, 140);
  text_colour_set(ink);
  text_at("Network connection", kLeft + 16, kTop + 30);

  text_at("Connection:", kLeft + 16, kTop + 60);
  d.combo = add_control(kLeft + 130, kTop + 54, kRight - 16, kTop + 54 + row_height() + 4, kStyleButton);
  std::string shown = d.connection == kLocal ? "Local network (UDP broadcast)"
                      : d.connection == kAddress ? "Host " + d.address
                                                 : "<Select a network connection>";
  draw_caption(make_text(shown), d.combo);

  text_colour_set(ink);
  text_at("Sessions:", kLeft + 16, kListTop - 22);
  // With a line height of 16 a row is 20 high: the list ends at 172 + 100 + 4 = 276, the buttons
  // start at 324, and the three message rows at 362, 382 and 402, just inside the window's bottom
  // of 420.
  const int32_t list_bottom = kListTop + kListRows * row_height() + 4;
  draw_control_frame(kLeft + 12, kListTop - 4, kRight - 16, list_bottom, kStyleField);
  fill_rect(kLeft + 16, kListTop, kRight - 20, list_bottom - 4, panel_colour(86, 0));
  for (int i = 0; i < int(d.sessions.size()) && i < kListRows; ++i) {
    const int32_t y = kListTop + i * row_height();
    if (i == d.selected) fill_rect(kLeft + 16, y, kRight - 20, y + row_height() - 1, ink);
    text_colour_set(i == d.selected ? panel_colour(86, 0) : panel_colour(85, 0));
    const NetioSession& s = d.sessions[size_t(i)];
    text_at(s.name + "  (" + s.address + ":" + std::to_string(s.port) + ")", kLeft + 20, y + 2);
  }

  text_colour_set(controls_enabled(d) ? ink : grey);
  text_at("Session name:", kLeft + 16, list_bottom + 18);
  d.name_field = add_control(kLeft + 130, list_bottom + 12, kRight - 16, list_bottom + 12 + row_height() + 4, kStyleField);
  if (controls_enabled(d)) show_field_text(d.name, d.name_field);

  const int32_t buttons_y = list_bottom + 48;
  d.host_button = add_control(kLeft + 130, buttons_y, kLeft + 270, buttons_y + row_height() + 6, kStyleButton);
  d.join_button = add_control(kRight - 156, buttons_y, kRight - 16, buttons_y + row_height() + 6, kStyleButton);
  text_colour_set(controls_enabled(d) ? ink : grey);
  draw_caption(make_text("Host"), d.host_button);
  text_colour_set(controls_enabled(d) && d.selected >= 0 ? ink : grey);
  draw_caption(make_text("Join"), d.join_button);

  text_colour_set(ink);
  // Only the newest messages are shown: with five of them first is 2, and messages 2, 3 and 4 are
  // drawn.
  const int first = int(d.messages.size()) > kMessageLines ? int(d.messages.size()) - kMessageLines : 0;
  for (int i = first; i < int(d.messages.size()); ++i)
    text_at(d.messages[size_t(i)], kLeft + 16, buttons_y + 38 + (i - first) * row_height());
  canvas_present_plain();
}

// Port 0 in the settings means the default port; listing and hosting both go through here, so they
// agree on it.
uint16_t dialog_port(const Dialog& d) { return d.settings.port ? d.settings.port : kNetioDefaultPort; }

// Lists the sessions of the chosen connection. A host address that does not
// answer asks whether to go on trying; Cancel stops the listing.
void list_sessions(Dialog& d) {
  NetioSession found[kMaxSessions];
  std::string host;
  uint16_t port = dialog_port(d);
  // An address that cannot be split leaves host empty, which counts below as no session found
  // instead of starting a search.
  if (d.connection == kAddress && !netio_address_split(d.address, host, port)) host.clear();
  const int n = d.connection == kLocal ? netio_sessions_find(port, kListWaitMs, found, kMaxSessions)
                : host.empty()          ? 0
                                        : netio_sessions_find(port, kListWaitMs, found, kMaxSessions, host);
  // Taken after the search, so the time the search itself needs does not count towards the next
  // listing.
  d.listed_at = host_counter();
  // The selection is carried over by name, because a session may change its row: one selected in
  // row 0 and found again in row 2 gives selected = 2. The name must be read before sessions is
  // replaced; a session that is gone leaves nothing selected.
  const std::string before = d.selected >= 0 ? d.sessions[size_t(d.selected)].name : "";
  d.sessions.assign(found, found + n);
  d.selected = -1;
  for (int i = 0; i < n; ++i)
    if (!before.empty() && d.sessions[size_t(i)].name == before) d.selected = i;
  if (d.connection == kAddress && n == 0) {
    // Any answer but OK stops the periodic listing only. The connection stays chosen, so hosting
    // remains possible; choosing a connection again restarts the listing.
    if (user_message("Could not find host! Retry?", "OK|Cancel") != 1) d.listing = false;
  }
}

void choose_connection(Dialog& d) {
  // The click that opened the menu must not pick in it.
  wait_mouse_release();
  const int32_t choice = option_menu(kConnections);
  // A menu left without a choice changes nothing, and the present list and selection stay.
  if (choice < 1) return;
  d.sessions.clear();
  d.selected = -1;
  d.connection = choice;
  d.listing = false;
  if (choice == kAddress) {
    const std::string typed = text_string(input_box(400, d.address, "Host address (HOST or HOST:PORT):"));
    std::string host;
    uint16_t port = 0;
    // An empty or unusable address falls back to no connection. d.address is set only after this
    // check, so the last good address is offered the next time.
    if (typed.empty() || !netio_address_split(typed, host, port)) {
      d.connection = kNone;
      return;
    }
    d.address = typed;
  }
  if (d.connection != kNone) {
    d.listing = true;
    // The first listing is made at once; the loop repeats it later while listing is set.
    list_sessions(d);
  }
}

// Opens a new session under the typed name. On failure the reason goes to standard error and the
// user gets a short message; false keeps the dialog open for another try.
bool host_session(Dialog& d) {
  NetioConfig c;
  c.create = true;
  c.port = dialog_port(d);
  c.session_name = text_string(d.name);
  c.player_name = d.settings.player.empty() ? "unknown" : d.settings.player;
  std::string error;
  if (netio_open(c, network_session_event, nullptr, error)) return true;
  std::fprintf(stderr, "network: %s\n", error.c_str());
  user_message("Could not host session!", " OK ");
  return false;
}

bool join_session(Dialog& d) {
  if (d.selected < 0) return false;
  const NetioSession& s = d.sessions[size_t(d.selected)];
  NetioConfig c;
  c.create = false;
  // Address and port come from the listed session, not from the settings, so the machine joins
  // exactly the row selected.
  c.address = s.address;
  c.port = s.port;
  c.player_name = d.settings.player.empty() ? logon_name() : d.settings.player;
  std::string error;
  if (netio_open(c, network_session_event, nullptr, error)) return true;
  std::fprintf(stderr, "network: %s\n", error.c_str());
  user_message("Could not join session!", " OK ");
  return false;
}

// The dialog draws on the engine's window and display, made here when the
// start-up has not made them yet (it makes them again in the chosen mode).
bool surface_ready() {
  // A display that exists already is reused; otherwise the window is made first, then the display,
  // then the 2D set-up runs if its hook is filled.
  if (display_ready()) return true;
  std::string message;
  if (!host_window_create(kWindowCaption, kCanvasWidth, kCanvasHeight, message)) {
    engine_message(message);
    return false;
  }
  if (!display_create(kCanvasWidth, kCanvasHeight)) {
    engine_message(display_last_error());
    return false;
  }
  if (startup_hooks.display_2d_init) startup_hooks.display_2d_init();
  return true;
}

void log_dialog(std::string_view line) {
  if (automation_logging()) automation_log(std::string("dialog: ") + std::string(line));
}

}  // namespace

// Each pass reads the input, turns it into at most one action, hosts or joins if asked, lists
// again when due, collects messages and redraws if something changed. Only a successful
// host_session or join_session sets open; every other way out returns false.
bool connection_dialog(const NetmodeSettings& settings) {
  if (!surface_ready()) return false;
  Dialog d;
  d.settings = settings;
  text_assign(d.name, settings.session.empty() ? computer_name() : settings.session);
  log_dialog("Network connection");
  flush_input();
  TextValue state{};
  bool open = false;
  uint32_t previous_buttons = 0;
  draw(d);
  for (;;) {
    take_key();
    const int32_t hit = control_at_pointer();
    const uint32_t buttons = input_state.mouse_buttons;
    // A click is the change from up to down: buttons going 0 to 1 count once, and a button held
    // down does not repeat.
    const bool click = (buttons & 1) && !(previous_buttons & 1);
    previous_buttons = buttons;
    const int32_t s = input_state.key_scancode;
    bool redraw = false;
    bool act_host = false, act_join = false;

    if (s == 1 || (click && hit == kCloseCode) || host_end_signalled()) break;
    if (click && hit == d.combo && hit >= 0) {
      choose_connection(d);
      // The menu and the input box ran in between, so the button state remembered from before them
      // no longer applies.
      previous_buttons = 0;
      redraw = true;
    } else if (click && hit >= 0 && hit == d.host_button) {
      act_host = controls_enabled(d);
    } else if (click && hit >= 0 && hit == d.join_button) {
      act_join = controls_enabled(d) && d.selected >= 0;
    } else if (click && input_state.mouse_x > kLeft + 16 && input_state.mouse_x < kRight - 20 && input_state.mouse_y >= kListTop &&
               input_state.mouse_y < kListTop + kListRows * row_height()) {
      // With rows 20 high, a click at y = 215 gives (215 - 172) / 20 = 2, the third session. A
      // click on an empty row keeps the selection.
      const int row = (input_state.mouse_y - kListTop) / row_height();
      if (row < int(d.sessions.size())) d.selected = row;
      redraw = true;
    } else if (s == 28) {
      act_host = controls_enabled(d);
    } else if (s != 0 && controls_enabled(d)) {
      // Typing edits the session name (up to 200 characters).
      if (s == 14 || d.name.len < 200) {
        // The bar marks the cursor and is put at the end for every key. "Game" goes in as "Game|";
        // if the step gives back "Games|", the parts before and after the bar are joined to
        // "Games", and the bar never stays in the name.
        text_copy(state, d.name);
        TextValue bar = make_text("|");
        text_append(state, bar);
        const TextValue& next = edit_field_step(state, input_state.key_character, d.name_field);
        text_copy(d.name, field_get(next, 1, '|'));
        TextValue right;
        text_copy(right, field_get(next, 2, '|'));
        text_append(d.name, right);
        redraw = true;
      }
    }
    if (act_host) {
      log_dialog("Host");
      // The assignment is meant: success leaves the loop with open true, failure goes on with open
      // false.
      if ((open = host_session(d))) break;
      redraw = true;
    }
    if (act_join) {
      log_dialog("Join");
      if ((open = join_session(d))) break;
      redraw = true;
    }
    if (d.listing && host_counter() - d.listed_at >= kRelistNanoseconds) {
      list_sessions(d);
      redraw = true;
    }
    // The loop variable is a copy, so the line ends can be cut off; each message is drawn as one
    // row.
    for (std::string m : network_system_messages_take()) {
      while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
      d.messages.push_back(m);
      redraw = true;
    }
    // Drawing also registers the controls again, so the next pass tests the pointer against what
    // is now on the canvas.
    if (redraw) draw(d);
    canvas_present();
    pump_messages();
    // The dialog is idle most of the time; the session list needs real time.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!input_wait()) break;
  }
  canvas_clear();
  screen_clear();
  // Drops input left over from the dialog, such as the Enter that chose Host, before start-up goes
  // on.
  flush_input();
  log_dialog(open ? "session open" : "closed without a session");
  return open;
}
