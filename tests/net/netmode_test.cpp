// netmode.ini: one empty line asks for the dialog; "key = value" lines
// describe the session; a bad line is named in the message.
#include <gtest/gtest.h>

#include "net/net.h"

// Feeds ini texts to netmode_parse and checks the settings or the error message. One settings
// object passes through the calls, so the dialog flag has to change both ways: on for an empty
// text, off once a role is given, on again for settings without one.
TEST(Netmode, SettingsLinesAndTheirErrors) {
  NetmodeSettings s;
  std::string error;
  ASSERT_TRUE(netmode_parse("\r\n", s, error));
  EXPECT_TRUE(s.dialog);
  ASSERT_TRUE(netmode_parse("", s, error));
  EXPECT_TRUE(s.dialog);

  ASSERT_TRUE(netmode_parse("; a session\r\nrole = join\r\nAddress = 10.0.0.5:4000\r\nplayer = Ann\r\n", s, error)) << error;
  EXPECT_FALSE(s.dialog);
  EXPECT_FALSE(s.create);
  EXPECT_EQ(s.address, "10.0.0.5");
  EXPECT_EQ(s.port, 4000);
  EXPECT_EQ(s.player, "Ann");
  ASSERT_TRUE(netmode_parse("role=host\nport=5000\nsession = Friday race\n", s, error)) << error;
  EXPECT_TRUE(s.create);
  EXPECT_EQ(s.port, 5000);
  EXPECT_EQ(s.session, "Friday race");

  // Settings without a role: the dialog, starting from them.
  ASSERT_TRUE(netmode_parse("port = 5000\nsession = Lunch\n", s, error)) << error;
  EXPECT_TRUE(s.dialog);
  EXPECT_EQ(s.port, 5000);
  EXPECT_EQ(s.session, "Lunch");

  struct Bad {
    const char* text;
    const char* message;
  };
  const Bad bad[] = {
      {"role = host\nrole = guest\n", "netmode.ini line 2: \"role = guest\" names no role (host or join)"},
      {"role = join\naddress = here:0\n", "netmode.ini line 2: \"address = here:0\" is no address (HOST or HOST:PORT)"},
      {"role = host\nport = 70000\n", "netmode.ini line 2: \"port = 70000\" is no port (1 to 65535)"},
      {"colour = red\n", "netmode.ini line 1: \"colour = red\" is not a setting (role, address, port, session, player)"},
      {"\nhost\n", "netmode.ini line 2: \"host\" is not a setting (key = value)"},
      {"address = 10.0.0.5\n", "netmode.ini: address = needs role = join"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(netmode_parse(b.text, s, error)) << b.text;
    EXPECT_EQ(error, b.message);
  }
}
