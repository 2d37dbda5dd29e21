// The host layer: picture placement in the window, joystick units, the key
// tables, the input script, the headless backend and the single-instance
// lock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/input_script.h"
#include "platform/host/sdl_local.h"
#include "support/test_support.h"

// The expected rectangles keep the picture's shape and split the spare room evenly. For 640 x 480
// in 1920 x 1080 the height limits: 1080 * 640 / 480 = 1440 wide, leaving (1920 - 1440) / 2 = 240
// on each side. With whole multiples the factor is the smaller of 1920 / 640 = 3 and 1080 / 480 =
// 2, so 1280 x 960 at 320, 60. Fractions are dropped: 1024 x 768 in 2560 x 1600 gives 2133 wide at
// x 213. A picture of size zero gets the whole output.
TEST(Letterbox, AspectKeptCentredAndIntegerScalingOnlyWholeMultiples) {
  const struct {
    int pw, ph, ow, oh;
    bool integer;
    HostRect want;
  } cases[] = {
      {640, 480, 1280, 960, false, {0, 0, 1280, 960}},
      {640, 480, 1920, 1080, false, {240, 0, 1440, 1080}},  // bars left and right
      {640, 480, 800, 800, false, {0, 100, 800, 600}},      // bars above and below
      {1024, 768, 2560, 1600, false, {213, 0, 2133, 1600}},
      {640, 480, 1920, 1080, true, {320, 60, 1280, 960}},
      {800, 600, 1000, 700, true, {100, 50, 800, 600}},
      {640, 480, 320, 240, true, {0, 0, 320, 240}},  // smaller than the picture: fitted
      {640, 480, 0, 0, false, {0, 0, 0, 0}},
      {0, 0, 100, 100, false, {0, 0, 100, 100}},
  };
  for (const auto& c : cases) {
    const HostRect r = letterbox_rect(c.pw, c.ph, c.ow, c.oh, c.integer);
    SCOPED_TRACE(std::to_string(c.ow) + " x " + std::to_string(c.oh) + (c.integer ? " integer" : ""));
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.w, c.want.w);
    EXPECT_EQ(r.h, c.want.h);
  }
}

// The last argument 0 asks for the fit, and another value is taken as the scale even if the window
// then exceeds the desktop, as 3 does on 600 x 400. The fit is the smaller whole quotient of the
// two sides: 1920 / 640 = 3 but 1000 / 480 = 2, so 2. It does not go below 1.
TEST(WindowScale, FitTakesTheLargestWholeMultipleOfTheDesktop) {
  EXPECT_EQ(window_scale_for(640, 480, 1920, 1000, 0), 2);
  EXPECT_EQ(window_scale_for(640, 480, 2560, 1440, 0), 3);
  EXPECT_EQ(window_scale_for(640, 480, 600, 400, 0), 1);
  EXPECT_EQ(window_scale_for(640, 480, 600, 400, 3), 3);
}

// Here the desktop height first passes through window_fit_height, which holds back rows for the
// title bar. The first two cases bound that allowance: at 1024 rows at least 960 must remain,
// while at 960 rows at least one must be taken.
TEST(WindowScale, FitLeavesRoomForTheTitleBarOnly) {
  const struct {
    int desktop_w, desktop_h, want;
  } cases[] = {
      {1280, 1024, 2},  // 1280 x 960 and a title bar fit
      {1280, 960, 1},   // 960 rows leave no room for the title bar
      {1920, 1080, 2},
      {1920, 1200, 2},
      {2560, 1440, 2},  // 3 x 480 = 1440: the frame does not fit
      {2560, 1600, 3},
      {1024, 768, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(window_scale_for(640, 480, c.desktop_w, window_fit_height(c.desktop_h), 0), c.want)
        << c.desktop_w << " x " << c.desktop_h;
}

// The expected values fit a scale that starts at the edge of the dead zone, so the stick leaves it
// without a jump: 15% of 32767 is 4915, and 18841 gives (18841 - 4915) * 1000 / (32767 - 4915) =
// 500. That is why 4916, just outside the zone, still reads 0. -32768 must not go beyond -1000.
TEST(Joystick, AxesInThousandsWithAFifteenPercentDeadZone) {
  const struct {
    int32_t raw, value;
  } cases[] = {{0, 0},         {4915, 0},    {-4915, 0},  {4916, 0},    {32767, 1000},
               {-32768, -1000}, {18841, 500}, {-18841, -500}, {32000, 972}};
  for (const auto& c : cases) EXPECT_EQ(joystick_axis_value(c.raw), c.value) << c.raw;
  // SDL hat bits are up 1, right 2, down 4 and left 8; the result is hundredths of a degree
  // clockwise from up. Up and right together, 3, give 4500. Opposite directions, as in 5, read as
  // centred, 0xFFFFFFFF.
  const struct {
    uint8_t hat;
    uint32_t pov;
  } hats[] = {{0, 0xFFFFFFFFu}, {1, 0},     {3, 4500},   {2, 9000},  {6, 13500},
              {4, 18000},       {12, 22500}, {8, 27000}, {9, 31500}, {5, 0xFFFFFFFFu}};
  for (const auto& h : hats) EXPECT_EQ(joystick_hat_value(h.hat), h.pov) << int(h.hat);
}

TEST(KeyTables, ScancodesOfThePcKeyboard) {
  // SDL scancodes are USB usage numbers: A 4, 7 36, F1 58, Up 82, keypad
  // Enter 88, keypad 7 95, right Ctrl 228.
  const struct {
    int usb;
    uint16_t key;
  } cases[] = {{4, 0x1E}, {36, 0x08}, {58, 0x3B}, {82, kExtendedKey | 0x48}, {88, kExtendedKey | 0x1C},
               {95, 0x47}, {228, kExtendedKey | 0x1D}, {41, 0x01}, {0, 0}, {600, 0}};
  // Both 0 and 600, which lies past SDL's 512 scancodes, must give 0 for no key. The extended bit
  // keeps the arrow Up apart from keypad 8, which shares code 0x48.
  for (const auto& c : cases) EXPECT_EQ(sdl_scancode_key(c.usb), c.key) << c.usb;
  // Every key an input script can name exists on the keyboard.
  const char* names[] = {"esc", "a", "z", "0", "enter", "kpenter", "f1", "f12", "up", "pgdn", "kp7",
                         "kpdivide", "lshift", "ralt", "space", "slash", "menu"};
  for (const char* n : names) {
    const KeyName* k = key_by_name(n);
    ASSERT_NE(k, nullptr) << n;
    bool found = false;
    // There is no reverse table to ask, so the test tries each SDL scancode until one yields the
    // key of that name.
    for (int s = 0; s < 512 && !found; ++s) found = sdl_scancode_key(s) == k->key;
    EXPECT_TRUE(found) << n;
  }
  // A shifted character gives the key it sits on without any shift state: 'A' shares 0x1E with
  // 'a', and '!' shares 0x02 with '1'. A character with no key gives 0.
  EXPECT_EQ(key_for_character('A'), 0x1E);
  EXPECT_EQ(key_for_character('!'), 0x02);
  EXPECT_EQ(key_for_character('7'), 0x08);  // the main row, not the keypad
  EXPECT_EQ(key_for_character(0xE9), 0);
}

TEST(TextEncoding, EightBitTextThroughUtf8) {
  EXPECT_EQ(latin1_to_utf8("a\xE9\xFF"), "a\xC3\xA9\xC3\xBF");
  EXPECT_EQ(utf8_to_latin1("a\xC3\xA9\xC3\xBF"), "a\xE9\xFF");
  // One '?' stands for a whole character, not for each of its bytes: three bytes before the bar
  // and four after it each become a single mark.
  EXPECT_EQ(utf8_to_latin1("\xE2\x82\xAC|\xF0\x9F\x98\x80"), "?|?");  // above 255
  // A stray continuation byte and a lead byte cut off by the end of the text each become '?', and
  // the x between them survives.
  EXPECT_EQ(utf8_to_latin1("\x80x\xC3"), "?x?");                      // broken sequences
}

TEST(InputScript, CommandsPerTicAndAnswersInOrder) {
  InputScript s;
  ASSERT_TRUE(input_script_parse(
      "# a comment\n"
      "3 mouse 10 20 1\r\n"
      "1 type a B\n"
      "answer 2\n"
      "2 key f1\n"
      "2 key 0x1E 'x'\n"
      "2 key esc\n"
      "4 hold up lshift 0x1d\n"
      "5 hold\n"
      "6 joy 2 1 2 3\n"
      "6 hat 1 9000 -1\n"
      "6 buttons 1 0xFF\n"
      "7 minimise\n"
      "8 restore\n"
      "answer 1\n",
      s))
      << s.error;
  // Answers carry no tic and stay out of the actions; they keep the order of the file, 2 before 1,
  // wherever their lines stand.
  EXPECT_EQ(s.answers, (std::vector<int>{2, 1}));
  ASSERT_EQ(s.actions.size(), 14u);
  // Sorted by tic, in written order within a tic: "type a B" is three typed
  // keys at tic 1, the blank included.
  const struct {
    int32_t tic;
    ScriptKind kind;
    uint16_t key;
    // The character that goes with the key, 0 if it types none. A quoted character in the script
    // replaces the key's own: 0x1E would type 'a', but the line asks for 'x'.
    uint8_t character;
  } want[] = {{1, ScriptKind::typed, 0x1E, 'a'}, {1, ScriptKind::typed, 0x39, ' '}, {1, ScriptKind::typed, 0x30, 'B'},
              {2, ScriptKind::typed, 0x3B, 0},   {2, ScriptKind::typed, 0x1E, 'x'}, {2, ScriptKind::typed, 0x01, 27},
              {3, ScriptKind::mouse, 0, 0},      {4, ScriptKind::hold, 0, 0},       {5, ScriptKind::hold, 0, 0},
              {6, ScriptKind::joy, 0, 0},        {6, ScriptKind::hat, 0, 0},        {6, ScriptKind::buttons, 0, 0},
              {7, ScriptKind::minimise, 0, 0},   {8, ScriptKind::restore, 0, 0}};
  for (size_t i = 0; i < 14; ++i) {
    EXPECT_EQ(s.actions[i].tic, want[i].tic) << i;
    EXPECT_EQ(s.actions[i].kind, want[i].kind) << i;
    EXPECT_EQ(s.actions[i].key, want[i].key) << i;
    EXPECT_EQ(s.actions[i].character, want[i].character) << i;
  }
  EXPECT_EQ(s.actions[6].values[0], 10);
  EXPECT_EQ(s.actions[6].values[2], 1);
  // Names and hexadecimal codes may be mixed in one hold line, and the keys stay in written order.
  EXPECT_EQ(s.actions[7].keys, (std::vector<uint16_t>{kExtendedKey | 0x48, 0x2A, 0x1D}));
  // A hold line without keys is valid and means that nothing is held from that tic on.
  EXPECT_TRUE(s.actions[8].keys.empty());
  EXPECT_EQ(s.actions[10].values[1], 9000);
  EXPECT_EQ(s.actions[10].values[2], -1);
  EXPECT_EQ(s.actions[10].values[3], -1);  // hats not given stay centred
  EXPECT_EQ(s.actions[11].values[1], 0xFF);
}

// What a recorded run adds: the pump counts the brains saw, the steps that
// were late, and a character the system gave without a key.
TEST(InputScript, PumpCountsLateStepsAndKeylessCharacters) {
  const std::string dir = test_support::temp_folder();
  test_support::write_file(dir + "in.txt",
                           "9 pumps 12\n"
                           "0 pumps 7\n"
                           "9 pumps 30\n"
                           "4 late\n"
                           "2 key 0x00 'c'\n"
                           "2 key 0 'c'\n");
  HostConfig config;
  config.mode = HostMode::headless;
  config.input_script = dir + "in.txt";
  std::string message;
  ASSERT_TRUE(host_open(config, message)) << message;
  uint32_t pumps = 0;
  EXPECT_TRUE(host_script_pumps(0, pumps));
  EXPECT_EQ(pumps, 7u);
  // Asking too early must leave the count for tic 9 in place, since the next call still has to
  // find it.
  EXPECT_FALSE(host_script_pumps(8, pumps)) << "a count waits for its tic";
  // Two counts of one tic are given one at a time (a run starting at the
  // tic its last project ended takes the second).
  EXPECT_TRUE(host_script_pumps(9, pumps));
  EXPECT_EQ(pumps, 12u);
  EXPECT_TRUE(host_script_pumps(9, pumps));
  EXPECT_EQ(pumps, 30u);
  EXPECT_FALSE(host_script_pumps(100, pumps));
  EXPECT_TRUE(host_script_late(4));
  EXPECT_FALSE(host_script_late(3));
  host_script_tic(2);
  HostEvent e;
  ASSERT_TRUE(host_next_event(e));
  // The written form decides: 0x00 is a code and means no key, while a bare 0 is the name of a
  // key, so the two script lines for tic 2 differ in their first event.
  EXPECT_EQ(e.key, 0);  // scancode 0x00: no key
  ASSERT_TRUE(host_next_event(e));
  EXPECT_EQ(e.kind, HostEventKind::character);
  EXPECT_EQ(e.character, 'c');
  ASSERT_TRUE(host_next_event(e));
  EXPECT_EQ(e.key, 0x0B) << "\"0\" alone is the zero key";
  // The host's state is global and outlives the test, so it is opened again without a script to
  // keep this one from reaching later tests.
  config.input_script.clear();
  ASSERT_TRUE(host_open(config, message));
}

TEST(InputScript, BadLinesAreNamedAndSkipped) {
  const struct {
    const char* line;
  } cases[] = {{"mouse 1 2"},     {"-1 key a"},          {"3"},           {"3 jump"},          {"3 key nokey"},
               {"3 key a 300"},   {"3 mouse 1"},         {"3 mouse 1 2 3 4"}, {"3 joy 3 0 0 0"}, {"3 hat 0 100"},
               {"3 buttons 1"},   {"3 hold up nokey"},   {"answer 0"},    {"3 type"},          {"3 minimise now"},
               {"3 key 0x200"},   {"99999999999 key a"}, {"3 pumps"},   {"3 pumps -1"},      {"3 late now"}};
  for (const auto& c : cases) {
    InputScript s;
    EXPECT_FALSE(input_script_parse(std::string("1 key a\n") + c.line + "\n2 key b\n", s)) << c.line;
    EXPECT_EQ(s.error.rfind("line 2: ", 0), 0u) << c.line << " gave " << s.error;
    EXPECT_EQ(s.actions.size(), 2u) << c.line;  // the good lines remain
  }
}

TEST(HeadlessHost, ScriptDrivesEventsStateAndAnswers) {
  const std::string dir = test_support::temp_folder();
  test_support::write_file(dir + "in.txt",
                           "0 hold a\n"
                           "2 key f1\n"
                           "2 type b\n"
                           "4 mouse 5 6 3\n"
                           "4 hold\n"
                           "6 minimise\n"
                           "answer 2\n");
  HostConfig config;
  config.mode = HostMode::headless;
  config.input_script = dir + "in.txt";
  std::string message;
  ASSERT_TRUE(host_open(config, message)) << message;
  EXPECT_TRUE(host_headless());
  EXPECT_TRUE(host_key_down(0x1E));  // tic 0 is the starting state
  EXPECT_TRUE(host_any_key_down());
  HostEvent e;
  host_script_tic(1);
  EXPECT_FALSE(host_next_event(e));
  host_script_tic(2);
  ASSERT_TRUE(host_next_event(e));
  EXPECT_EQ(e.kind, HostEventKind::key_down);
  EXPECT_EQ(e.key, 0x3B);
  // The 'b' is already queued behind its own key press, yet the answer is no: only the event next
  // in line counts.
  EXPECT_FALSE(host_character_waiting());  // F1 types nothing
  ASSERT_TRUE(host_next_event(e));
  EXPECT_EQ(e.key, 0x30);
  EXPECT_TRUE(host_character_waiting());
  ASSERT_TRUE(host_next_event(e));
  EXPECT_EQ(e.kind, HostEventKind::character);
  EXPECT_EQ(e.character, 'b');
  EXPECT_EQ(e.key, 0x30);
  EXPECT_FALSE(host_script_finished());
  host_script_tic(5);  // a jump applies every tic passed over
  int32_t x, y;
  uint32_t b;
  host_mouse(x, y, b);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(b, 3u);
  // The empty hold of tic 4 released the key held since tic 0.
  EXPECT_FALSE(host_key_down(0x1E));
  EXPECT_FALSE(host_minimised());
  host_script_tic(6);
  EXPECT_TRUE(host_minimised());
  // Finished refers to the timed actions: it is true here although the answer has not been taken
  // yet.
  EXPECT_TRUE(host_script_finished());
  // Each call uses up one answer, and 0 comes back once none are left.
  EXPECT_EQ(host_script_answer(), 2);
  EXPECT_EQ(host_script_answer(), 0);
  HostJoystick j{};
  // A value is put in beforehand so that the check shows the read overwrites it rather than
  // leaving it alone.
  j.x = 5;
  host_joystick_read(0, j);
  EXPECT_EQ(j.x, 0);  // no joystick in the script: all zero
  host_joystick_read(7, j);

  config.input_script = dir + "missing.txt";
  EXPECT_FALSE(host_open(config, message));
  EXPECT_NE(message.find("missing.txt"), std::string::npos);
  config.input_script.clear();
  ASSERT_TRUE(host_open(config, message));
}

TEST(HeadlessHost, AFloodOfEventsKeepsTheNewest) {
  HostConfig config;
  config.mode = HostMode::headless;
  std::string message;
  ASSERT_TRUE(host_open(config, message));
  for (int i = 0; i < 5000; ++i) host_queue_push({HostEventKind::key_down, 0, uint16_t(1 + i % 100)});
  int n = 0;
  HostEvent e{};
  while (host_next_event(e)) ++n;
  EXPECT_EQ(n, 4096);
  // The queue holds 4096 events, so the oldest 904 of the 5000 are dropped. The last one pushed
  // has i = 4999 and key 1 + 99 = 100; had the newest been dropped instead, the last would be i =
  // 4095 with key 96. The failed call that ends the loop must leave e as it was.
  EXPECT_EQ(e.key, 1 + 4999 % 100);
}

TEST(InstanceLock, OneEnginePerCaptionAndDisplay) {
  // The process number keeps test runs going on at the same time from sharing a lock.
  const std::string caption = "Glimmer lock test " + std::to_string(::getpid());
  EXPECT_NE(instance_lock_path(caption, ":1"), instance_lock_path(caption, ":2"));
  EXPECT_NE(instance_lock_path(caption, ":1"), instance_lock_path(caption + "x", ":1"));
  // Another process is another engine: while it holds the lock this one
  // cannot start; once it has ended, this one can.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  // A real second process is needed, because taking the lock again within one process succeeds, as
  // checked further down.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const char ok = instance_lock_acquire(caption) ? 1 : 0;
    if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
    char c;
    // The child blocks here with the lock held until the parent has made its own attempt. It then
    // leaves through _exit, which skips the exit handlers copied from the test program, and
    // without releasing the lock, so the end of the process is what frees it.
    if (::read(done[0], &c, 1) != 1) ::_exit(2);
    ::_exit(0);
  }
  char ok = 0;
  // Waiting for this byte ensures that the child has already tried for the lock before the parent
  // does.
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 1);
  EXPECT_FALSE(instance_lock_acquire(caption));
  const char c = 0;
  // This lets the child end. The parent must also wait for it before trying again, or the lock
  // could still be held.
  ASSERT_EQ(::write(done[1], &c, 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(instance_lock_acquire(caption));
  EXPECT_TRUE(instance_lock_acquire(caption));  // this engine already holds it
  instance_lock_release();
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  // The lock was taken by caption alone, so the display part of its path is put together here from
  // the environment to remove the file: ":0" and "wayland-0" give ":0|wayland-0".
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  std::string display = d ? d : "";
  if (w) display += std::string("|") + w;
  std::remove(instance_lock_path(caption, display).c_str());
}
