// The demo game's head-up display: where its panels, labels and counters
// sit on the 640 x 480 screen, the cell widths of the counters' digits, and
// which brain global each counter shows. The picture writer draws the
// panels and digit strips with these numbers; the project writer places the
// sprites and counters with them. Standard library only.
#pragma once

namespace demo {

// Laps of a race.
constexpr int kLaps = 3;

// The digit strips: every digit in a cell of one width, so that numbers do
// not shift as they change.
struct DigitStrip {
  const char* file;
  int pixel_size;  // of the font
  int digit_width, sign_width, point_width;
  int height;  // rows, the separator row included
};
constexpr DigitStrip kSmallDigits{"digits.pcx", 22, 15, 12, 7, 24};
constexpr DigitStrip kBigDigits{"bigdigit.pcx", 38, 25, 18, 10, 40};

// The globals the brains share (the lap counter's first for the results file).
enum Global : int {
  kGlobalLaps = 0,        // laps completed by the player's car
  kGlobalLapShown = 1,    // the lap being driven, from 1
  kGlobalLapTime = 2,     // hundredths of a second
  kGlobalBestTime = 3,    // hundredths; 0 until a lap is done
  kGlobalPosition = 4,    // 1 leading
  kGlobalSpeed = 5,       // km/h
  kGlobalCheckpoint = 6,  // checkpoints passed in this lap
  kGlobalRace = 10,       // 0 countdown, 1 racing, 2 finished
  kGlobalFinish = 11,     // the player's place at the finish
  kGlobalCountdown = 12,  // the countdown picture shown: 0 none, 1..4 "3", "2", "1", "GO"
};

struct HudCounter {
  const char* name;
  int x, y;
  int divisor, point;  // the first divisor and the one after which the point is drawn
  bool big;
  int global;
};
constexpr HudCounter kHudCounters[] = {
    {"Lap counter", 104, 20, 1, 0, false, kGlobalLapShown},
    {"Lap time", 104, 48, 1000, 100, false, kGlobalLapTime},
    {"Best lap", 104, 76, 1000, 100, false, kGlobalBestTime},
    {"Position counter", 562, 20, 1, 0, false, kGlobalPosition},
    {"Checkpoint counter", 562, 48, 1, 0, false, kGlobalCheckpoint},
    {"Speedometer", 516, 414, 100, 0, true, kGlobalSpeed},
};

// The translucent plates behind the counters (inclusive corners).
struct Plate {
  int x1, y1, x2, y2;
};
constexpr Plate kPlates[] = {{12, 12, 206, 106}, {476, 12, 628, 78}, {500, 404, 628, 466}};
// The labels are one opaque sprite over the whole screen's top and bottom
// bands; the countdown and finish pictures are centred.
constexpr int kCountdownX = 220, kCountdownY = 150, kCountdownW = 200, kCountdownH = 128;
constexpr int kFinishX = 120, kFinishY = 110, kFinishW = 400, kFinishH = 120;

}  // namespace demo
