// Window messages and input as the engine's loops see them, driven through
// the headless host: the typed-key ring and key register, held keys and
// modifiers, the mouse, the waits, the clipboard, the calendar, and the
// automation of headless runs (tics, tic limit, captures, message log).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_session.h"
#include "platform/display/display.h"

using test_support::file_present;
using test_support::read_file;

namespace {
struct Key {
  std::string character;
  int32_t scancode;
  bool operator==(const Key&) const = default;
};
// Lets a failed comparison of key lists print readable pairs instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Key& k) { return o << "{\"" << k.character << "\", " << k.scancode << "}"; }

// Empties the ring through take_key. Scancode 0 marks the end, not an empty character, because
// keys such as F1 have no character but must still be listed.
std::vector<Key> take_all() {
  std::vector<Key> keys;
  for (;;) {
    take_key();
    if (input_state.key_scancode == 0) return keys;
    keys.push_back({text_string(input_state.key_character), input_state.key_scancode});
  }
}
}  // namespace

TEST(TypedKeys, KeysFromTheScriptEnterTheRingAsTheWindowMessagesSay) {
  HeadlessSession s(
      "1 key kp7\n"          // keypad 7 types "7": the main row's scancode 0x08
      "1 key f1\n"           // no character: character 0 with the key's scancode
      "1 type a0\n"          // one entry per key, not a bare key down as well
      "1 key kp0\n"
      "1 key up\n"           // extended keys give the code after E0
      "1 key 0x1e 'Q'\n");
  ASSERT_TRUE(s.started) << s.error;
  // Every event of the script stands at tic 1, so a single pump brings them all, in script order.
  pump_messages();
  EXPECT_EQ(take_all(), (std::vector<Key>{{"7", 0x08}, {"", 0x3B}, {"a", 0x1E}, {"0", 0x0B}, {"0", 0x0B},
                                          {"", 0x48}, {"Q", 0x1E}}));
  EXPECT_EQ(input_state.key_character.len, 0);  // an empty ring gives the empty text and scancode 0
}

TEST(TypedKeys, DigitCharactersAlwaysCarryTheMainRowScancode) {
  HeadlessSession s;
  // Indexed by the digit: 0 comes first here although its scancode 0x0B follows that of 9 on the
  // main row.
  const uint8_t row[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
  // Each digit arrives with the same scancode 0x52, so the expected codes can only come from the
  // character.
  for (int d = 0; d < 10; ++d) window_message({HostEventKind::character, uint8_t('0' + d), 0x52}, false);
  for (int d = 0; d < 10; ++d) {
    take_key();
    EXPECT_EQ(input_state.key_scancode, row[d]) << d;
  }
  // A key down whose character follows leaves no entry of its own.
  window_message({HostEventKind::key_down, 0, 0x1E}, true);
  window_message({HostEventKind::character, 'a', 0x1E}, false);
  window_message({HostEventKind::key_down, 0, 0x1E}, false);
  EXPECT_EQ(take_all(), (std::vector<Key>{{"a", 0x1E}, {"", 0x1E}}));
}

// The ring cannot tell 16 unread entries from none, so 15 is the most that can wait without loss.
// The 16 entries put first are gone for good: after the 17th only that one can be read.
TEST(TypedKeys, SixteenUnreadEntriesReadAsAnEmptyRing) {
  HeadlessSession s;
  for (int i = 0; i < 16; ++i) key_ring_put(uint8_t('a' + i), uint8_t(i + 1));
  take_key();
  EXPECT_EQ(input_state.key_scancode, 0);
  key_ring_put('x', 0x2D);  // the 17th entry is the only one readable
  EXPECT_EQ(take_all(), (std::vector<Key>{{"x", 0x2D}}));
  for (int i = 0; i < 15; ++i) key_ring_put('k', 0x25);
  EXPECT_EQ(take_all().size(), 15u);
}

TEST(WindowMessages, CloseAsksTheTaskToEndWithEscapeAndActivationIsNoted) {
  HeadlessSession s;
  // The flags live in the global input_state, so the test sets and clears them itself, to start
  // from a known state and leave none set for later tests.
  input_state.reactivated = false;
  window_message({HostEventKind::close_request, 0, 0}, false);
  window_message({HostEventKind::close_request, 0, 0}, false);
  EXPECT_TRUE(input_state.end_requested);
  input_state.end_requested = false;
  EXPECT_FALSE(input_state.reactivated);
  EXPECT_EQ(take_all().size(), 1u) << "one Escape for two requests";
  window_message({HostEventKind::activated, 0, 0}, false);
  EXPECT_TRUE(input_state.reactivated);
  input_state.reactivated = false;
}

TEST(HeldKeys, FirstInVirtualKeyOrderModifiersApart) {
  HeadlessSession s(
      "1 hold a up\n"
      "2 hold kp8\n"
      "3 hold lshift\n"
      "4 hold lctrl ralt rshift\n"
      "5 hold f12 enter\n"
      "6 hold kpenter\n"
      "7 hold\n");
  // Each hold line replaces the held set: the modifiers of tic 4 are gone at tic 5. At tic 1 Up
  // wins over A, and at tic 5 Enter over F12, since the lower virtual key comes first whatever the
  // order in the script. Modifiers are not reported as the held key: left Shift alone gives key 0
  // and modifiers 3.
  const struct {
    int32_t held, mods;
  } want[] = {{0x48, 0}, {0x48, 0}, {0, 3}, {0, 15}, {0x1C, 0}, {0x1C, 0}, {0, 0}};
  for (const auto& w : want) {
    pump_messages();
    EXPECT_EQ(held_key(), w.held) << "tic " << automation_tic();
    EXPECT_EQ(modifiers(), w.mods) << "tic " << automation_tic();
  }
}

TEST(Mouse, ClampedToTheModeAndAbsentWhileTheDisplayIsLost) {
  HeadlessSession s(
      "1 mouse 900 700 1\n"
      "2 minimise\n"
      "3 restore\n"
      "3 mouse 10 20 2\n");
  // Set after the session is made, because its constructor puts the mode back to 1. Mode 4 limits
  // the pointer to 799, 599, so the scripted 900, 700 is clamped.
  config_state.display_mode_code = 4;
  pump_messages();
  EXPECT_EQ(input_state.mouse_x, 799);
  EXPECT_EQ(input_state.mouse_y, 599);
  EXPECT_EQ(input_state.mouse_buttons, 1u);
  pump_messages();
  EXPECT_EQ(input_state.mouse_x, 0);
  EXPECT_EQ(input_state.mouse_y, 0);
  EXPECT_EQ(input_state.mouse_buttons, 0u);
  pump_messages();  // the window is back, but the display stays lost until restored
  EXPECT_EQ(input_state.mouse_buttons, 0u);
  EXPECT_TRUE(display_restore());
  // The script moved the mouse at tic 3, while the display was still lost; the position was kept
  // by the host and shows at the first pump after the restore.
  pump_messages();
  EXPECT_EQ(input_state.mouse_x, 10);
  EXPECT_EQ(input_state.mouse_y, 20);
  EXPECT_EQ(input_state.mouse_buttons, 2u);
  // The position has to reach the host as well as input_state, or the next pump would bring back
  // 10, 20.
  mouse_set(100, 50);
  pump_messages();
  EXPECT_EQ(input_state.mouse_x, 100);
  EXPECT_EQ(input_state.mouse_y, 50);
}

TEST(Mouse, HeldKeyWaitsForTheLostDisplayToComeBack) {
  HeadlessSession s(
      "1 minimise\n"
      "1 hold space\n"
      "6 restore\n");
  pump_messages();
  EXPECT_TRUE(display_lost());
  // held_key itself keeps pumping while the display is lost: the tic goes from 1 to 6, where the
  // script restores the window, and only then is Space reported.
  EXPECT_EQ(held_key(), 0x39);
  EXPECT_FALSE(display_lost());
  EXPECT_EQ(automation_tic(), 6);
}

TEST(Waits, EndWhenTheScriptReleasesOrPressesAndNeverHang) {
  {
    HeadlessSession s(
        "1 mouse 5 5 1\n"
        "4 mouse 5 5 0\n");
    // The wait pumps by itself, so the tic at which it returns tells which script line ended it.
    wait_mouse_release();
    EXPECT_EQ(automation_tic(), 4);
  }
  {
    HeadlessSession s(
        "1 hold a\n"
        "3 hold\n"
        "8 buttons 2 0x10\n"
        "9 buttons 2 0\n");
    wait_press();  // first everything is released (tic 3), then joystick 2's button at tic 8
    EXPECT_EQ(automation_tic(), 8);
    EXPECT_EQ(input_state.joysticks[1].buttons, 0x10u);
  }
  {
    HeadlessSession s("1 hold a\n");
    wait_press();  // a script that ends never releases: the wait gives up
    EXPECT_EQ(automation_tic(), 1) << "at the script's last tic, with the key still held";
    EXPECT_TRUE(any_input_held());
    // With the script over and the key still held, flushing has to give up as well instead of
    // waiting for a release.
    flush_input();
  }
  {
    HeadlessSession s(
        "1 type xyz\n"
        "1 hold x\n"
        "5 hold\n");
    pump_messages();
    // Flushing drops the three typed characters and also waits for the held x, which the script
    // releases at tic 5.
    flush_input();
    EXPECT_EQ(take_all().size(), 0u);
    EXPECT_GE(automation_tic(), 5);
  }
}

TEST(Joysticks, ScriptedValuesAndAbsentDevicesReadingZero) {
  HeadlessSession s(
      "1 joy 1 -1000 500 2000 1 2 3\n"
      "1 hat 1 9000\n"
      "1 buttons 1 0x80000001\n");
  pump_messages();
  // Joysticks are numbered from 1 in the calls and in the script, but from 0 in the array.
  joystick_poll(1);
  joystick_poll(2);
  const JoystickState& j = input_state.joysticks[0];
  EXPECT_EQ(j.x, -1000);
  EXPECT_EQ(j.y, 500);
  EXPECT_EQ(j.z, 1000);  // axes stay in -1000..1000
  EXPECT_EQ(j.rx, 1);
  EXPECT_EQ(j.rz, 3);
  EXPECT_EQ(j.pov[0], 9000u);
  EXPECT_EQ(j.pov[1] & 0xFFFF, 0xFFFFu);  // the other hats are centred
  EXPECT_EQ(j.buttons, 0x80000001u);
  const JoystickState& absent = input_state.joysticks[1];
  // The fields are joined with OR, so one comparison shows that they are all zero. An absent
  // device has its first hat at 0, not at the centred 0xFFFF.
  EXPECT_EQ(absent.x | absent.y | absent.z | absent.rx | int32_t(absent.pov[0]) | int32_t(absent.buttons), 0);
  joystick_poll(3);  // no third joystick: nothing happens
}

TEST(Clipboard, CrGainsAnLfOnCopyLfAndBarAreDroppedOnPaste) {
  // Each CR becomes CR LF, so the 5 bytes grow to 7.
  EXPECT_EQ(clipboard_copy_text(reinterpret_cast<const uint8_t*>("ab\rc\r"), 5), "ab\r\nc\r\n");
  ClipboardBuffer& b = input_state.clipboard_buffer;
  clipboard_paste_text("a|b\r\nc", b);
  EXPECT_EQ(b.marker, kClipboardMarker);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.text), b.length), "ab\rc");
  // Longer text is cut at 65535 bytes rather than refused.
  clipboard_paste_text(std::string(70000, 'x'), b);
  EXPECT_EQ(b.length, 65535u);

  HeadlessSession s;
  host_clipboard_set("untouched");
  b.marker = 0;
  clipboard_copy();  // no marker: the clipboard keeps its text
  EXPECT_EQ(host_clipboard_get(), "untouched");
  // The buffer holds a bare CR between the lines; copying puts the LF back, and the byte 0xE9
  // comes through unchanged.
  clipboard_paste_text("line 1\r\nline 2 \xE9", b);
  clipboard_copy();
  EXPECT_EQ(host_clipboard_get(), "line 1\r\nline 2 \xE9");
  host_clipboard_set("x|y\n");
  clipboard_paste();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.text), b.length), "xy");
  // The buffer is global, so it is left without marker or text for the tests that follow.
  b.marker = 0;
  b.length = 0;
}

// The split lies between 49, which gives 2049, and 50, which gives 1950. The calls after the table
// read the real calendar, so only their ranges can be checked.
TEST(Calendar, TwoDigitYearsCoverNineteenFiftyToTwentyFortyNine) {
  const struct {
    int32_t two, year;
  } cases[] = {{49, 2049}, {50, 1950}, {0, 2000}, {99, 1999}, {24, 2024}};
  for (const auto& c : cases) EXPECT_EQ(year_from_two_digits(c.two), c.year);
  const int32_t y = year();
  EXPECT_GE(y, 1950);
  EXPECT_LE(y, 2049);
  EXPECT_GE(month(), 1);
  EXPECT_LE(month(), 12);
  EXPECT_GE(day(), 1);
  EXPECT_LE(hour(), 23);
}

TEST(TickClock, FourThousandFiveHundredPerSecondAndReplaceable) {
  tick_clock_init();
  // The tick count is the counter divided by frequency / 4500, read between
  // two readings of the counter.
  const uint64_t divisor = kHostCounterFrequency / 4500;
  // Time passes between the readings, so an exact value cannot be expected. Dividing keeps the
  // order, so the tick count must lie between the two divided counter values.
  const uint64_t before = host_counter();
  const uint64_t t = ticks64();
  const uint64_t after = host_counter();
  EXPECT_LE(before / divisor, t);
  EXPECT_LE(t, after / divisor);
  set_tick_source([] { return uint64_t(0x123456789ull); });
  EXPECT_EQ(ticks(), 0x23456789u);  // readers get the low 32 bits
  // No HeadlessSession exists in this test to put the clock back, so the source is reset by hand.
  set_tick_source(nullptr);
}

// ---------------------------------------------------------------------------
// Automation

TEST(Automation, PumpsAreTicsUntilTheRunLoopSteps) {
  HeadlessSession s("2 key a\n5 key b\n");
  pump_messages();
  pump_messages();
  EXPECT_EQ(automation_tic(), 2);
  EXPECT_EQ(take_all(), (std::vector<Key>{{"a", 0x1E}}));
  // The first step changes what counts as a tic: the two pumps before it made tics 1 and 2, and
  // the pumps after it add none.
  automation_step();
  EXPECT_EQ(automation_tic(), 3);
  pump_messages();  // from now on only steps count
  pump_messages();
  EXPECT_EQ(automation_tic(), 3);
  // These two steps reach tic 5, where the script presses b.
  automation_step();
  automation_step();
  pump_messages();
  EXPECT_EQ(take_all(), (std::vector<Key>{{"b", 0x30}}));
}

TEST(Automation, TicLimitTypesEscapeAtTheLastStep) {
  HostIni ini;
  ini.max_tics = 3;
  HeadlessSession s("", ini);
  for (int step = 1; step <= 3; ++step) {
    automation_step();
    pump_messages();
    take_key();
    EXPECT_EQ(input_state.key_scancode, step == 3 ? 1 : 0) << "step " << step;
  }
  // The loop ended with the key taken at step 3, so its character is still in input_state.
  EXPECT_EQ(text_string(input_state.key_character), "\x1b");
  // Steps 4 to 32 stay quiet, and the step after the loop is number 33, which is 3 + 30.
  for (int step = 4; step < 33; ++step) {
    automation_step();
    take_key();
    EXPECT_EQ(input_state.key_scancode, 0);
  }
  automation_step();  // a task that went on gets Escape again 30 tics later
  take_key();
  EXPECT_EQ(input_state.key_scancode, 1);
}

TEST(Automation, FramesOfTheListedTicsAreCaptured) {
  HostIni ini;
  ini.capture_tics = {2, 4};
  // This session only lends a folder that outlasts the second one. They end in reverse order: s
  // puts back the folders of probe, then probe puts back the first ones, so probe has to be
  // declared first.
  HeadlessSession probe;
  ini.capture = probe.folder + "frames/";
  HeadlessSession s("", ini);
  ASSERT_TRUE(display_create(64, 48));
  // One colour for each tic: tic 2 shows green and tic 4 white, which the first pixels of the two
  // pictures must match.
  const uint16_t colours[] = {rgb565(255, 0, 0), rgb565(0, 255, 0), rgb565(0, 0, 255), rgb565(255, 255, 255)};
  for (uint16_t c : colours) {
    automation_step();  // captures the tic that just ended
    display_fill(DisplayBuffer::back, nullptr, c);
    display_flip();
  }
  // The destructor of the session calls this again, so a second finish has to be harmless.
  automation_finish();  // tic 4 is the last one: captured at the end
  RgbImage a, b;
  ASSERT_TRUE(png_read(ini.capture + "frame_00002.png", a));
  ASSERT_TRUE(png_read(ini.capture + "frame_00004.png", b));
  EXPECT_FALSE(file_present(ini.capture + "frame_00001.png"));
  EXPECT_EQ(a.width, 64);
  EXPECT_EQ((std::vector<uint8_t>(a.rgb.begin(), a.rgb.begin() + 3)), (std::vector<uint8_t>{0, 255, 0}));
  EXPECT_EQ((std::vector<uint8_t>(b.rgb.begin(), b.rgb.begin() + 3)), (std::vector<uint8_t>{255, 255, 255}));
}

TEST(Automation, MessageBoxesAreLoggedAndAnsweredWithoutWaiting) {
  HostIni ini;
  HeadlessSession probe;
  ini.messages = probe.folder + "messages.txt";
  HeadlessSession s("answer 2\nanswer 5\n", ini);
  EXPECT_EQ(user_message("Save the project?", "YES|NO"), 2);   // the script's answer
  EXPECT_EQ(user_message("Overwrite?", "YES|NO"), 2);          // 5 is past the last button
  // Both scripted answers are used up by now, so the answer set in the ini counts, which is the
  // first button unless changed.
  EXPECT_EQ(user_message("Done|Really done", " OK "), 1);       // the default: the first button
  status_notice("Loading data, please wait...");
  status_notice_close();
  // The log is read only after the finish, and the automation of s has ended before t starts its
  // own below.
  automation_finish();
  EXPECT_EQ(read_file(ini.messages),
            "message: Save the project?\r\nbuttons: YES|NO\r\nanswer: 2\r\n"
            "message: Overwrite?\r\nbuttons: YES|NO\r\nanswer: 2\r\n"
            "message: Done|Really done\r\nbuttons:  OK \r\nanswer: 1\r\n"
            "notice: Loading data, please wait...\r\nnotice closed\r\n");

  HostIni second = ini;
  // The set answer is held to the buttons a box has: it picks ABORT out of two, but gives 1 where
  // OK is the only button.
  second.answer = 2;
  second.messages = probe.folder + "second.txt";
  HeadlessSession t("", second);
  EXPECT_EQ(user_message("Continue?", "CONTINUE|ABORT"), 2);
  EXPECT_EQ(user_message("Note", " OK "), 1);
}

TEST(Automation, TakenKeysAreLogged) {
  HostIni ini;
  HeadlessSession probe;
  ini.keys = probe.folder + "keys.txt";
  HeadlessSession s("1 key f1\n1 type 7\n", ini);
  pump_messages();
  // Taking the keys is what writes the log, so the return value is not needed here.
  take_all();
  automation_finish();
  // The character is logged as a decimal number, 55 for "7", and the scancode in hexadecimal.
  EXPECT_EQ(read_file(ini.keys),
            "key: tic 1 character 0 scancode 0x3B\r\nkey: tic 1 character 55 scancode 0x08\r\n");
}

TEST(Automation, VirtualClockAdvancesOneTickPerReading) {
  HostIni ini;
  ini.virtual_clock = true;
  HeadlessSession s("", ini);
  // The readings are separate statements, so their order is fixed; the difference is exactly 1
  // however long the machine takes between them.
  const uint32_t a = ticks();
  const uint32_t b = ticks();
  EXPECT_EQ(b, a + 1);
}

TEST(Automation, ABadInputScriptStopsTheStartWithItsLine) {
  HeadlessSession s("1 key a\nx mouse 1 2\n");
  EXPECT_FALSE(s.started);
  EXPECT_NE(s.error.find("line 2"), std::string::npos) << s.error;
}
