// The "Network connection" dialog of a netmode.ini without a role, headless
// and driven by input scripts: Cancel in it and Cancel in the question after
// it end the engine before its display is set up; one engine hosts through
// the dialog and another finds that session in its list and joins it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/display/png_io.h"
#include "support/golden.h"
#include "support/run_command.h"
#include "support/test_support.h"

using test_support::file_present;
using test_support::read_file;
using test_support::write_file;

namespace {

std::string golden(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / "golden" / (name + ".png")).string();
}

int port_for(int test) { return 20000 + int(::getpid() % 4000) * 8 + 5 + test; }

void expect_golden(const std::string& png, const std::string& name) {
  RgbImage frame;
  ASSERT_TRUE(png_read(png, frame)) << png;
  const test_support::GoldenResult shown = test_support::golden_compare(frame, golden(name));
  EXPECT_TRUE(shown.ok) << shown.message;
}

std::string kit_run(const std::string& kit, const std::string& extra) {
  return "cd " + kit + " && ./kit run projects/sample/sample.prj --headless --input " + kit + "script.txt --messages " +
         kit + "log.txt " + extra;
}

}  // namespace

TEST(ConnectionDialog, CancelThenCancelEndsTheEngineBeforeItsDisplayIsSetUp) {
  const std::string kit = test_support::kit_copy();
  write_file(kit + "netmode.ini", "\r\n");  // what the builder writes
  write_file(kit + "script.txt", "5 key esc\nanswer 2\n10 mouse 0 0 0\n");
  const auto r = test_support::run_command(kit_run(kit, "--capture " + kit + "frames --capture-tics 3"), 30);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("the engine ended with status 1"), std::string::npos) << r.output;
  const std::string log = read_file(kit + "log.txt");
  EXPECT_NE(log.find("dialog: Network connection\r\ndialog: closed without a session\r\n"
                     "message: Could not connect, launch anyway?\r\nbuttons: OK|Cancel\r\nanswer: 2\r\n"),
            std::string::npos)
      << log;
  // The start ended at once: no quality.dat written, no project loaded.
  EXPECT_FALSE(file_present(kit + "quality.dat"));
  EXPECT_EQ(log.find("Loading data"), std::string::npos) << log;
  expect_golden(kit + "frames/frame_00003.png", "dialog_first");
}

TEST(ConnectionDialog, OneEngineHostsThroughTheDialogAndAnotherFindsAndJoinsIt) {
  const int port = port_for(0);
  const std::string host = test_support::kit_copy(), joiner = test_support::kit_copy();
  for (const std::string& kit : {host, joiner})
    write_file(kit + "netmode.ini", "port = " + std::to_string(port) + "\r\nsession = Test session\r\n");
  // Both open the connection menu and take a host address (F3), typed in
  // the input box (one tic per character): the tests stay on this machine. The host's address has
  // no session yet, so it is asked whether to retry (Cancel), then hosts;
  // the joiner finds the host's session, picks it and joins.
  const std::string menu = "5 mouse 376 125 1\n6 mouse 376 125 0\n10 key f3\n";
  write_file(host + "script.txt", menu + "15 type 127.0.0.1\n16 key enter\nanswer 2\n50 mouse 300 331 1\n51 mouse 300 331 0\n");
  write_file(joiner + "script.txt", menu + "15 type 127.0.0.1:" + std::to_string(port) +
                                        "\n16 key enter\n60 mouse 300 180 1\n61 mouse 300 180 0\n"
                                        "70 mouse 454 331 1\n71 mouse 454 331 0\n");
  const std::string script =
      "(" + kit_run(host, "--max-tics 200 --capture " + host + "frames --capture-tics 45") + " > " + host +
      "out.txt 2>&1; echo host $? >> " + host + "out.txt) &\n"
      "sleep 1.5\n(" + kit_run(joiner, "--max-tics 150 --capture " + joiner + "frames --capture-tics 65") + " > " +
      joiner + "out.txt 2>&1; echo joiner $? >> " + joiner + "out.txt) &\nwait\ncat " + host + "out.txt " + joiner +
      "out.txt\n";
  write_file(host + "session.sh", script);
  const auto r = test_support::run_command("bash " + host + "session.sh", 60);
  EXPECT_NE(r.output.find("host 0"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("joiner 0"), std::string::npos) << r.output;
  const std::string host_log = read_file(host + "log.txt"), joiner_log = read_file(joiner + "log.txt");
  EXPECT_NE(host_log.find("message: Could not find host! Retry?\r\nbuttons: OK|Cancel\r\nanswer: 2"), std::string::npos)
      << host_log;
  EXPECT_NE(host_log.find("dialog: Host\r\ndialog: session open"), std::string::npos) << host_log;
  EXPECT_NE(host_log.find("network: \"unknown\" has joined"), std::string::npos) << host_log;
  EXPECT_NE(joiner_log.find("dialog: Join\r\ndialog: session open"), std::string::npos) << joiner_log;
  EXPECT_EQ(joiner_log.find("Retry?"), std::string::npos) << "the joiner found the session at once";
  // The host's dialog with its address chosen and the session name given.
  expect_golden(host + "frames/frame_00045.png", "dialog_host_address");
  // The joiner's list shows the host's session, picked (a dark row).
  RgbImage listed;
  ASSERT_TRUE(png_read(joiner + "frames/frame_00065.png", listed));
  const uint8_t* row = &listed.rgb[(size_t(185) * size_t(listed.width) + 118) * 3];
  EXPECT_LT(int(row[0]) + row[1] + row[2], 150) << "the first row is the selected one";
}
