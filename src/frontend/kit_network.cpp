// netmode.ini written by kit for one run: role, port or address, one setting
// a line (see docs/network.md).
#include "frontend/kit_network.h"

#include "frontend/kit_common.h"

#include <cstdio>

namespace {

bool digits_only(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// The length test comes before std::stol, which would throw on a number too long for a long.
bool port_valid(const std::string& s) { return digits_only(s) && s.size() <= 5 && std::stol(s) >= 1 && std::stol(s) <= 65535; }

}  // namespace

int kit_network_option(const std::vector<std::string>& args, size_t& i, KitNetwork& net, std::string& error) {
  const std::string& a = args[i];
  if (a == "--host") {
    net.host = true;
    // The port is optional: a next argument that is not all digits, such as a project name, is
    // left for the caller.
    if (i + 1 < args.size() && digits_only(args[i + 1])) {
      net.port = args[++i];
      if (!port_valid(net.port)) {
        error = "the port of --host is a number from 1 to 65535";
        return -1;
      }
    }
  } else if (a == "--join") {
    net.join = true;
    // A following option does not count as the address.
    if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
      error = "--join needs ADDRESS[:PORT]";
      return -1;
    }
    net.address = args[++i];
    const size_t colon = net.address.rfind(':');
    // A colon at the start means no host name, and "name:" fails because its port is empty.
    if (colon == 0 || (colon != std::string::npos && !port_valid(net.address.substr(colon + 1)))) {
      error = "--join needs ADDRESS[:PORT] with a port from 1 to 65535";
      return -1;
    }
  } else {
    return 0;
  }
  // net keeps its values between calls, so the clash is found in either order.
  if (net.host && net.join) {
    error = "--host and --join exclude each other";
    return -1;
  }
  return 1;
}

const char kNetmodeMark[] = "; written by kit for one run; your own netmode.ini is kept as netmode.ini.kept meanwhile";

std::string kit_network_text(const KitNetwork& net) {
  std::string text = net.host ? "role = host\r\n" : "role = join\r\naddress = " + net.address + "\r\n";
  // A joining kit has its port inside the address, so only the host writes this line.
  if (net.host && !net.port.empty()) text += "port = " + net.port + "\r\n";
  return text;
}
