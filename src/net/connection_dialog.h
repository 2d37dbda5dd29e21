// The "Network connection" dialog of a start without session settings: the
// choice of connection (the local network, or an address typed), the list of
// sessions found, refreshed every three seconds, the session name, Host and
// Join. Depends on the 2D widgets, the host's input and platform/netio.
#pragma once

// Shows the dialog until a session is open (true) or the user closes it
// without one (false).
bool connection_dialog();
