// kit's network options of `run`: --host [PORT] and --join ADDRESS[:PORT]
// write netmode.ini in the kit folder for that run (a netmode.ini of the
// user's is kept and put back afterwards, as host.ini is). Depends on the C library only.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct KitNetwork {
  bool host = false;
  bool join = false;
  std::string port;     // host: the port to listen on ("" = the default)
  std::string address;  // join: HOST or HOST:PORT
};

// Takes args[i] when it is --host or --join, with its value; i moves past
// what was taken. Returns 0 when args[i] is not a network option, 1 when it
// was taken, -1 with the reason in error when its value is not valid.
int kit_network_option(const std::vector<std::string>& args, size_t& i, KitNetwork& net, std::string& error);
// netmode.ini for the run (without kit's mark line, which the file's guard
// writes: kit_common's UserFileGuard with kNetmodeMark keeps the user's own).
std::string kit_network_text(const KitNetwork& net);
extern const char kNetmodeMark[];
