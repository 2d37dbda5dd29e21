// The "Network connection" dialog of a start without session settings: the
// choice of connection (the local network, or an address typed), the list of
// sessions found, refreshed every three seconds, the session name, Host and
// Join. Depends on the 2D widgets, the host's input and platform/netio.
#pragma once

struct NetmodeSettings;

// Shows the dialog until a session is open (true) or the user closes it
// without one (false). The settings give the port, the first session name
// and the player's name.
bool connection_dialog(const NetmodeSettings& settings);
