// Sessions of real engines on 127.0.0.1, headless, each in a kit folder of
// its own and started by kit with --host or --join: an owned element's
// position and rotation and a shared global follow on the other machines;
// two machines with one number both see machine_status 2; a different
// project raises the mismatch flag; the host leaving hands the game to the
// lowest remaining player, which goes on. And kit's own netmode.ini for a run
// (the user's put back) with its option errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/test_support.h"

using test_support::read_file;
using test_support::write_file;

namespace {

// A port range of its own for each test program run, so that parallel runs
// of the suite do not meet.
int port_for(int test) { return 20000 + int(::getpid() % 4000) * 8 + test; }

struct Element {
  std::string name;
  int type;  // 0 camera, 2 sprite
  int network_flags;
  int machine;
  std::string brain;
};

std::string record(const Element& e) {
  std::vector<std::string> f(48, "0");
  f[0] = e.name;
  f[1] = e.type == 0 ? "./cameras/default_.03d" : "./sprites/default_.pcx";
  f[2] = "./sounds/null_.wav";
  f[3] = "-";
  f[4] = f[5] = "0.000";
  f[6] = e.type == 0 ? "-4.000" : "0.000";
  f[30] = "1";
  f[32] = e.type == 0 ? "1" : "5";
  f[35] = std::to_string(e.type);
  f[36] = e.type == 0 ? "0/0/639/479/0/20&40/7" : "0";
  f[37] = "0/1";
  f[38] = "4096/2/50/0";
  f[40] = "";
  f[41] = f[42] = f[43] = "1.000";
  f[46] = std::to_string(e.network_flags);
  f[47] = std::to_string(e.machine);
  std::string r;
  for (size_t i = 0; i < f.size(); ++i) r += (i ? "|" : "") + f[i];
  return r;
}

std::string project(const std::vector<Element>& elements, const std::string& list) {
  std::string t = ";network test\r\n" + std::to_string(elements.size()) + "\r\n";
  for (const Element& e : elements) t += record(e) + "\r\n";
  t += "||" + list + "\r\n";
  for (size_t i = 0; i < elements.size(); ++i) {
    t += "@" + std::to_string(i) + "\r\n";
    std::istringstream lines(elements[i].brain);
    for (std::string line; std::getline(lines, line);) t += line + "\r\n";
  }
  return t;
}

// The camera takes its machine number from global 0 (temp/globvars.dat).
const char kCameraBrain[] = "machine_number_set(global(0))\n";

// Moves along x (or y) and turns for 30 tics, then stands still.
std::string mover_brain(const char* axis) {
  return std::string("if timer(element) < 30\n  velocity_") + axis +
         "_set(element, 1ms)\n  spin_y_set(element, 10rm)\nelse\n  velocity_" + axis +
         "_set(element, 0)\n  spin_y_set(element, 0)\nendif\nvelocity_update(element)\nspin_update(element)\n";
}

// At tic `at`, writes what this machine sees into globals 10.. and saves
// globals 0 to 31 to temp/net_out.txt.
std::string reporter_brain(int at, const std::string& more = "") {
  return "if network_mismatch() = -1\n  global_set(18, -1)\nendif\n"
         "if timer(element) = " + std::to_string(at) + "\n" + more +
         "  global_set(13, machine_status(machine_number()))\n"
         "  global_set(14, network_mode())\n"
         "  global_set(15, host())\n"
         "  global_set(16, global(20))\n"
         "  globals_io_set(0, 31)\n"
         "  globals_save(\"./temp/net_out.txt\")\n"
         "endif\n";
}

struct Machine {
  std::string kit;
  int number;
  std::string net_option;  // --host PORT / --join 127.0.0.1:PORT
  int max_tics;
  double delay;            // seconds after the first
};

// Starts every machine (in its own kit folder, with its machine number in
// global 0), waits for all, and returns the combined output.
test_support::CommandResult run_session(const std::vector<Machine>& machines, const std::vector<std::string>& projects) {
  std::string script = "set -u\n";
  for (size_t i = 0; i < machines.size(); ++i) {
    const Machine& m = machines[i];
    write_file(m.kit + "projects/net.prj", projects[i]);
    write_file(m.kit + "temp/globvars.dat", std::to_string(m.number) + "\r\n");
    script += "sleep " + std::to_string(m.delay) + "; (cd " + m.kit + " && ./kit run projects/net.prj " + m.net_option +
              " --headless --max-tics " + std::to_string(m.max_tics) + " --messages " + m.kit +
              "log.txt > " + m.kit + "kit_out.txt 2>&1; echo \"machine " + std::to_string(i) +
              " status $?\" >> " + m.kit + "kit_out.txt) &\n";
  }
  script += "wait\n";
  for (const Machine& m : machines) script += "cat " + m.kit + "kit_out.txt\n";
  const std::string path = machines[0].kit + "session.sh";
  write_file(path, script);
  return test_support::run_command("bash " + path, 60);
}

// Globals 0..31 as the machine saved them.
std::vector<long> outcome(const Machine& m) {
  std::vector<long> g;
  std::istringstream in(read_file(m.kit + "temp/net_out.txt"));
  for (std::string line; std::getline(in, line);) g.push_back(std::strtol(line.c_str(), nullptr, 10));
  g.resize(32, 0);
  return g;
}

std::string log_of(const Machine& m) { return read_file(m.kit + "log.txt"); }

constexpr long kPositionTolerance = 5 * 512;  // 5 mm
constexpr long kAngleTolerance = 64;

}  // namespace

TEST(NetworkSession, TwoMachinesFollowEachOthersElementsAndSharedGlobal) {
  const int port = port_for(0);
  const std::vector<Element> elements = {
      {"Camera", 0, 0, 0, std::string(kCameraBrain) + "if machine_number() = 1\n  if timer(element) < 30\n"
                                                      "    global_set(20, 1000 + timer(element))\n  endif\nendif\n"},
      {"Mover one", 2, 0x33, 1, mover_brain("x")},
      {"Mover two", 2, 0x33, 2, mover_brain("y")},
      {"Reporter", 2, 0, 0,
       reporter_brain(90, "  global_set(10, position_x(element\\2))\n  global_set(11, rotation_y(element\\2))\n"
                          "  global_set(12, position_y(element\\1))\n  global_set(17, rotation_y(element\\1))\n")},
  };
  const std::string prj = project(elements, "20(1)");
  const std::vector<Machine> m = {{test_support::kit_copy(), 1, "--host " + std::to_string(port), 130, 0},
                                  {test_support::kit_copy(), 2, "--join 127.0.0.1:" + std::to_string(port), 100, 0.3}};
  const auto r = run_session(m, {prj, prj});
  ASSERT_NE(r.output.find("machine 0 status 0"), std::string::npos) << r.output;
  ASSERT_NE(r.output.find("machine 1 status 0"), std::string::npos) << r.output;
  const std::vector<long> a = outcome(m[0]), b = outcome(m[1]);
  // Each owner moved its element for 30 tics of 1 m/s: 0.5 m in x (one) and y (two).
  EXPECT_NEAR(a[10], 30 * 17067, 2 * 17067) << log_of(m[0]);
  EXPECT_NEAR(b[12], 30 * 17067, 2 * 17067) << log_of(m[1]);
  EXPECT_NEAR(b[10], a[10], kPositionTolerance) << "machine 2 follows machine 1's element";
  EXPECT_NEAR(a[12], b[12], kPositionTolerance) << "machine 1 follows machine 2's element";
  EXPECT_NEAR(b[11], a[11], kAngleTolerance);
  EXPECT_NEAR(a[17], b[17], kAngleTolerance);
  EXPECT_NE(a[11], 0);
  // The shared global owned by machine 1 reached machine 2.
  EXPECT_EQ(a[16], 1029);
  EXPECT_EQ(b[16], 1029);
  // Numbers of their own: nobody else used them. Mode, host flag, no mismatch.
  EXPECT_EQ(a[13], 1);
  EXPECT_EQ(b[13], 1);
  EXPECT_EQ(a[14], -1);
  EXPECT_EQ(b[14], -1);
  EXPECT_EQ(a[15], -1);
  EXPECT_EQ(b[15], 0);
  EXPECT_EQ(a[18], 0);
  EXPECT_EQ(b[18], 0);
  EXPECT_NE(log_of(m[0]).find("network: \"unknown\" has joined"), std::string::npos) << log_of(m[0]);
}

TEST(NetworkSession, SameMachineNumberShowsStatusTwoAndAnotherProjectRaisesTheMismatchFlag) {
  const int port_same = port_for(1), port_foreign = port_for(2);
  const std::vector<Element> elements = {
      {"Camera", 0, 0, 0, kCameraBrain},
      {"Mover", 2, 0x33, 1, mover_brain("x")},
      {"Reporter", 2, 0, 0, reporter_brain(100, "  global_set(10, position_x(element\\1))\n")},
  };
  std::vector<Element> changed = elements;
  changed[1].network_flags = 0x13;  // another network word: another consistency value
  const std::string prj = project(elements, ""), other = project(changed, "");
  // Two sessions at once: two machines numbered 1 on the same project, and
  // two machines on different projects. These never take each other's
  // packets, so they send every 90 steps only: the joiner hears the host's
  // second packet (step 91), the host the joiner's first.
  const std::vector<Machine> m = {{test_support::kit_copy(), 1, "--host " + std::to_string(port_same), 125, 0},
                                  {test_support::kit_copy(), 1, "--join 127.0.0.1:" + std::to_string(port_same), 110, 0.3},
                                  {test_support::kit_copy(), 1, "--host " + std::to_string(port_foreign), 125, 0},
                                  {test_support::kit_copy(), 2, "--join 127.0.0.1:" + std::to_string(port_foreign), 110, 0.3}};
  const auto r = run_session(m, {prj, prj, prj, other});
  for (int i = 0; i < 4; ++i)
    ASSERT_NE(r.output.find("machine " + std::to_string(i) + " status 0"), std::string::npos) << r.output;
  const std::vector<long> same_a = outcome(m[0]), same_b = outcome(m[1]);
  EXPECT_EQ(same_a[13], 2);
  EXPECT_EQ(same_b[13], 2);
  EXPECT_EQ(same_a[18], 0);
  const std::vector<long> host = outcome(m[2]), foreign = outcome(m[3]);
  EXPECT_EQ(host[18], -1);
  EXPECT_EQ(foreign[18], -1);
  // Nothing of the other project is taken over: machine 2's copy of machine
  // 1's element stayed where it started.
  EXPECT_NEAR(host[10], 30 * 17067, 2 * 17067);
  EXPECT_EQ(foreign[10], 0);
  EXPECT_EQ(host[13], 1);
}

TEST(NetworkSession, WhenTheHostLeavesTheLowestRemainingPlayerBecomesHostAndTheGameGoesOn) {
  const int port = port_for(3);
  // The element of machine 0 belongs to whoever is host; it moves for 90 tics.
  std::string moves = mover_brain("x");
  moves.replace(moves.find("< 30"), 4, "< 90");
  const std::vector<Element> elements = {
      {"Camera", 0, 0, 0, kCameraBrain},
      {"Shared mover", 2, 0x33, 0, moves},
      {"Reporter", 2, 0, 0, reporter_brain(150, "  global_set(10, position_x(element\\1))\n")},
  };
  const std::string prj = project(elements, "");
  const std::vector<Machine> m = {{test_support::kit_copy(), 1, "--host " + std::to_string(port), 40, 0},
                                  {test_support::kit_copy(), 2, "--join 127.0.0.1:" + std::to_string(port), 170, 0.3},
                                  {test_support::kit_copy(), 3, "--join 127.0.0.1:" + std::to_string(port), 170, 0.6}};
  const auto r = run_session(m, {prj, prj, prj});
  for (int i = 0; i < 3; ++i)
    ASSERT_NE(r.output.find("machine " + std::to_string(i) + " status 0"), std::string::npos) << r.output;
  const std::vector<long> b = outcome(m[1]), c = outcome(m[2]);
  EXPECT_EQ(b[15], -1) << "the second player is host now";
  EXPECT_EQ(c[15], 0) << "(the third becomes host only when the second leaves, after its report)";
  EXPECT_NE(log_of(m[1]).find("network: You have become the host"), std::string::npos) << log_of(m[1]);
  EXPECT_NE(log_of(m[1]).find("has left"), std::string::npos);
  EXPECT_NE(log_of(m[2]).find("has left"), std::string::npos);
  // The new host moved the element on from where the old host had left it
  // (the first machine ran ahead by its head start, which grows on a busy
  // machine) to its end; the third follows. The old host ran 40 tics in all,
  // so no lead puts the element beyond 40 + 90 tics of movement.
  EXPECT_GT(b[10], 89 * 17067);
  EXPECT_LT(b[10], 130 * 17067);
  EXPECT_NEAR(c[10], b[10], kPositionTolerance);
  EXPECT_EQ(c[14], -1) << "the third machine is still in the session";
}

// What a killed kit leaves behind never turns a later run into a network
// game, and a kept netmode.ini of the user's is never written over.
TEST(NetworkSession, KitPutsBackWhatAKilledRunLeft) {
  const std::string kits_own =
      "; written by kit for one run; your own netmode.ini is kept as netmode.ini.kept meanwhile\r\nrole = host\r\n";
  const struct {
    const char* name;
    std::string netmode, kept;  // before the run ("" = absent)
    int status;
    std::string netmode_after, kept_after;
  } cases[] = {
      {.name = "kit's file and the user's kept",
       .netmode = kits_own, .kept = "; mine\r\n", .status = 0, .netmode_after = "; mine\r\n", .kept_after = ""},
      {.name = "kit's file alone", .netmode = kits_own, .kept = "", .status = 0, .netmode_after = "", .kept_after = ""},
      {.name = "two files of the user's",
       .netmode = "; new\r\n", .kept = "; old\r\n", .status = 1, .netmode_after = "; new\r\n", .kept_after = "; old\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kit = test_support::kit_copy();
    write_file(kit + "projects/net.prj", project({{"Camera", 0, 0, 0, kCameraBrain}}, ""));
    if (!c.netmode.empty()) write_file(kit + "netmode.ini", c.netmode);
    if (!c.kept.empty()) write_file(kit + "netmode.ini.kept", c.kept);
    const auto r = test_support::run_command(
        "cd " + kit + " && ./kit run projects/net.prj --headless --max-tics 5 --messages " + kit + "log.txt", 30);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_EQ(test_support::file_present(kit + "netmode.ini") ? read_file(kit + "netmode.ini") : "", c.netmode_after);
    EXPECT_EQ(test_support::file_present(kit + "netmode.ini.kept") ? read_file(kit + "netmode.ini.kept") : "",
              c.kept_after);
  }
}

TEST(NetworkSession, KitWritesNetmodeForTheRunAndPutsTheUsersOneBack) {
  const std::string kit = test_support::kit_copy();
  write_file(kit + "netmode.ini", "; mine\r\n");
  write_file(kit + "projects/net.prj", project({{"Camera", 0, 0, 0, kCameraBrain}}, ""));
  const std::string run = "cd " + kit + " && ./kit run projects/net.prj ";
  const auto r = test_support::run_command(run + "--host " + std::to_string(port_for(4)) + " --headless --max-tics 5 --messages " +
                                               kit + "log.txt",
                                           30);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(kit + "netmode.ini"), "; mine\r\n");
  EXPECT_FALSE(test_support::file_present(kit + "netmode.ini.kept"));
  struct Bad {
    const char* options;
    const char* message;
  };
  const Bad bad[] = {
      {"--join", "--join needs ADDRESS[:PORT]"},
      {"--join here:0", "--join needs ADDRESS[:PORT] with a port from 1 to 65535"},
      {"--host 70000", "the port of --host is a number from 1 to 65535"},
      {"--host --join 127.0.0.1", "--host and --join exclude each other"},
  };
  for (const Bad& b : bad) {
    const auto e = test_support::run_command(run + b.options, 10);
    EXPECT_EQ(e.status, 2) << b.options;
    EXPECT_NE(e.output.find(b.message), std::string::npos) << b.options << ": " << e.output;
  }
  EXPECT_EQ(read_file(kit + "netmode.ini"), "; mine\r\n");
}
