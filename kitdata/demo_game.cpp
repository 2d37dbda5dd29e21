// Writes the demo game's project: "projects/demo/demo.prj" with its element
// records and brains, its collision file "demo.col" (which element pairs
// collide, fog, background colour, clipping, the 3D background and the
// display quality), the rival's racing line "rival.i3d", and the brains as
// .brn files beside it for reading and reuse.
// Depends on demo_course.h and demo_hud.h; standard library only.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kitdata/demo_course.h"
#include "kitdata/demo_hud.h"
#include "kitdata/kitdata.h"

namespace {

using demo::kPi;

constexpr char kFolder[] = "projects/demo/";
// Gives the path that element records use for a file: stored("car.v3d") is
// "./projects/demo/car.v3d". The output calls at the end of the writer put kFolder in front
// themselves, without the "./", so the two forms must not be mixed.
std::string stored(const std::string& name) { return std::string("./") + kFolder + name; }

// Anything that would round to zero at three decimals is replaced by a plain 0.0 first. Without
// that, a value such as -0.0004 would be written as "-0.000".
std::string decimal(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", std::fabs(v) < 0.0005 ? 0.0 : v);
  return b;
}
// A length in a brain: metres with the unit suffix.
std::string metres(double v) { return decimal(v) + "mt"; }
double degrees(double radians) { return radians * 180 / kPi; }

// ---- Brain declarations, parameter lists and signatures ---------------------------

std::string lower(std::string s) {
  // The cast matters: std::tolower is undefined for a negative char, which is what a byte above
  // 127 is where char is signed.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string trim(const std::string& s) {
  // Both searches fail together, on a line that is empty or blank, so testing a alone is enough to
  // return an empty string.
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
// Splits at line feeds and drops one carriage return at a line's end, so LF and CRLF texts give
// the same lines. Blank lines inside the text are kept, but a line feed at the very end adds no
// extra empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    // For a last line without a line feed this steps one past the text's size, which ends the
    // loop.
    start = end + 1;
  }
  return out;
}

// The parameter kind of a declaration line (trimmed, lower case): 7 for
// "var", 1 to 6 for the user kinds, 0 for any other line.
int declaration_kind(const std::string& t) {
  // Comparing from position 0 works on a line shorter than four characters too: it simply does not
  // match.
  if (t.compare(0, 4, "var ") == 0) return 7;
  // The length test comes before the kind is looked up, because compare at position 4 throws on a
  // shorter string. It also lets declarations() cut the first eight characters off without a
  // further check.
  if (t.compare(0, 4, "user") != 0 || t.size() < 8) return 0;
  // The order is the numbering: the position plus one is the kind, so "userele" is 1 and "userint"
  // is 2. Moving an entry would change the records.
  static const char* kinds[6] = {"ele ", "int ", "met ", "deg ", "vel ", "spi "};
  for (int k = 0; k < 6; ++k)
    if (t.compare(4, 4, kinds[k]) == 0) return k + 1;
  return 0;
}

// One parsed "var" or "user..." line of a brain. Name and value are in lower case, as
// declarations() folds the whole line first.
struct Declaration {
  int kind;
  std::string name;
  std::string value;  // as the parameter list keeps it
};

// Collects the declarations in the order of the source, which parameter_list() relies on for its
// locations. "userint laps = 3" becomes kind 2, name "laps" and value " 3": the blank after the
// equals sign stays, while blanks at the end go.
std::vector<Declaration> declarations(const std::string& brain) {
  std::vector<Declaration> out;
  for (const std::string& line : lines_of(brain)) {
    const std::string t = lower(trim(line));
    const int kind = declaration_kind(t);
    if (kind == 0) continue;
    const std::string body = t.substr(kind == 7 ? 4 : 8);
    const size_t eq = body.find('=');
    // The name ends at the first semicolon or equals sign. A mark that is absent gives npos, the
    // largest size_t, so std::min picks the other one, and with neither the whole rest is the
    // name.
    Declaration d{kind, trim(body.substr(0, std::min(body.find(';'), eq))), ""};
    if (eq != std::string::npos) {
      std::string v = body.substr(eq + 1);
      v = v.substr(0, std::min(v.find('='), v.find(';')));
      // If the value is empty or all blanks, the search returns npos; adding one wraps to 0 and
      // the whole string is erased.
      v.erase(v.find_last_not_of(' ') + 1);
      d.value = v;
    }
    out.push_back(d);
  }
  return out;
}

// The parameter list (record field 35): every declaration with its kind,
// value and byte location; named values replace the brain's defaults.
std::string parameter_list(const std::string& brain, const std::map<std::string, std::string>& values) {
  // With the player's car as element 7, a shadow's list is "1/1/7/1020": one declaration, then its
  // kind, its value and its location.
  const std::vector<Declaration> d = declarations(brain);
  std::string out = std::to_string(d.size());
  for (size_t n = 0; n < d.size(); ++n) {
    // The lookup is by the lower-case name. A key in values that matches no declaration is passed
    // over silently and the default stays, so a misspelt key shows up only in the running game.
    const auto given = values.find(d[n].name);
    // Locations go down from 1020 in steps of four bytes: 1020, 1016, 1012 and so on. They reach 0
    // at the 256th declaration; one more would wrap round, as the sum is unsigned.
    out += "/" + std::to_string(d[n].kind) + "/" + (given != values.end() ? given->second : d[n].value) + "/" +
           std::to_string(1020 - 4 * n);
  }
  return out;
}

// A whole number of turns is handled apart, since shifting a 32-bit value by 32 bits is undefined.
uint32_t rotl(uint32_t v, unsigned k) { return k % 32 ? (v << (k % 32)) | (v >> (32 - k % 32)) : v; }

// Adds the characters from the end of the line backwards, each rotated left by its distance from
// the end. For "ab" that is 98 + (97 rotated by 1 = 194) = 292. The sum wraps at 32 bits.
uint32_t line_checksum(const std::string& t) {
  uint32_t sum = 0;
  for (size_t k = 0; k < t.size(); ++k) sum += rotl(static_cast<unsigned char>(t[t.size() - 1 - k]), unsigned(k));
  return sum;
}

// The brain signature (record field 40): the checksums of the declaration
// lines, each turned by its place among them.
uint32_t brain_signature(const std::string& brain) {
  uint32_t s = 0;
  unsigned k = 0;
  for (const std::string& line : lines_of(brain)) {
    // Case, indentation and a comment after the semicolon are removed before the checksum, so
    // changing those leaves the signature alone. Blanks inside the declaration and its default
    // value do count.
    std::string t = lower(line);
    t = trim(t.substr(0, t.find(';')));
    // The turn k goes up for declaration lines alone, so code between them has no effect, but
    // swapping two different declarations generally changes the result. A brain without
    // declarations keeps the signature 0, the same as an element without a brain.
    if (t.compare(0, 4, "var ") == 0 || t.compare(0, 4, "user") == 0) s ^= rotl(line_checksum(t), k++);
  }
  return s;
}

// ---- The brains -----------------------------------------------------------------

std::string crlf(const std::string& text) {
  // Expects bare line feeds: text that already has CRLF endings would get a second carriage
  // return. That is why the brains are kept with "\n" and converted once, when they are written.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string director_brain() {
  // The director drives the other brains through two globals. Global 10 is the state of the race:
  // 0 waiting, 1 running, and 2 over, which the player's car sets. Global 12 picks the countdown's
  // picture, with 0 for none.
  std::string b =
      "; Race director: lays out the checkpoints of the circuit, counts\n"
      "; down and starts the race.\n"
      "userele beeper = 0\n"
      "; the element whose sound beeps the countdown\n"
      "var t = 0\n"
      "\n"
      "t = t + 1\n"
      "if t = 1\n"
      "  ; checkpoint 0 is the start and finish line\n";
  // The gates are added in the order of demo::gates(), so checkpoint numbers agree with the gate
  // elements, which the project writer adds in the same order.
  for (const demo::Gate& g : demo::gates()) {
    // The driving direction is rebuilt from the heading. At heading 0 it is (0, 1) and its right
    // is (1, 0), so a gate at the origin gives a line from x = -14 m to x = 14 m, the left end
    // first.
    const demo::Vec2 r = demo::right_of(demo::Vec2{-std::sin(g.heading), std::cos(g.heading)});
    const double h = demo::kGateHalfWidth;
    b += "  checkpoint_add(" + metres(g.centre.x - r.x * h) + ", " + metres(g.centre.z - r.z * h) + ", " +
         metres(g.centre.x + r.x * h) + ", " + metres(g.centre.z + r.z * h) + ")\n";
  }
  // The countdown's steps at t = 20, 50, 80 and 110 are 30 tics apart, one second at the 1/30 s
  // tic that demo::rival_drive() uses. Controls are released at 110 by setting global 10 to 1.
  b += "  global_set(10, 0)\n"
       "endif\n"
       "; three beeps a second apart, then a high one: go!\n"
       "if t = 20\n"
       "  global_set(12, 1)\n"
       "  play_sound(beeper)\n"
       "endif\n"
       "if t = 50\n"
       "  global_set(12, 2)\n"
       "  play_sound(beeper)\n"
       "endif\n"
       "if t = 80\n"
       "  global_set(12, 3)\n"
       "  play_sound(beeper)\n"
       "endif\n"
       "if t = 110\n"
       "  global_set(12, 4)\n"
       "  samplerate_set(beeper, 8192)\n"
       "  play_sound(beeper)\n"
       "  global_set(10, 1)\n"
       "endif\n"
       "if t = 150\n"
       "  global_set(12, 0)\n"
       "endif\n";
  return b;
}

// The player's car. The globals it writes are those of demo_hud.h.
std::string car_brain() {
  // Global 10 steers it: keys count only at 1, the car is held still at 0 and slowed further at 2.
  // lap and shown start at -1, so the first crossing of the start line (lap 0) restarts laptime
  // without setting a best time. laptime counts tics, and [30 * 10] / 3 = 100 hundredths is one
  // second. The steering lock falls from 11000 by abs(speed) / 80 and reaches its floor of 2600 at
  // a speed of 672000. Collision mask 6 covers the rival (2) and the trees (4).
  return
      "; The player's car: Up accelerates, Down brakes and then reverses,\n"
      "; Left and Right steer. It keeps to the ground, bounces off the\n"
      "; other car and the trees, counts its laps and times them.\n"
      "userele rival = 0\n"
      "; the other car\n"
      "userele gates = 0\n"
      "; the first checkpoint gate: each gate's sound plays as the car passes it\n"
      "userint laps = 3\n"
      "; laps of the race\n"
      "var gas = 0\n"
      "var brake = 0\n"
      "var left = 0\n"
      "var right = 0\n"
      "var speed = 0\n"
      "var lock = 0\n"
      "var goal = 0\n"
      "var wheel = 0\n"
      "var hit = 0\n"
      "var lap = -1\n"
      "var shown = -1\n"
      "var next = 0\n"
      "var passed = 0\n"
      "var count = 0\n"
      "var laptime = 0\n"
      "var best = 0\n"
      "var finished = 0\n"
      "var entered = 0\n"
      "\n"
      "if entered = 0\n"
      "  race_on(element)\n"
      "  entered = 1\n"
      "endif\n"
      "\n"
      "; the driver's hands, only while the race is on\n"
      "gas = 0\n"
      "brake = 0\n"
      "left = 0\n"
      "right = 0\n"
      "if global(10) = 1\n"
      "  gas = keyboard(72)\n"
      "  brake = keyboard(80)\n"
      "  left = keyboard(75)\n"
      "  right = keyboard(77)\n"
      "endif\n"
      "\n"
      "; engine and brakes; the air and the tyres slow the car down\n"
      "speed = speed_lz(element)\n"
      "if gas <> 0\n"
      "  thrust(element, 4000)\n"
      "endif\n"
      "if brake <> 0\n"
      "  if speed > 8500\n"
      "    thrust(element, -9000)\n"
      "  else\n"
      "    thrust(element, -1500)\n"
      "  endif\n"
      "endif\n"
      "if global(10) = 0\n"
      "  ; the handbrake holds the car on the grid\n"
      "  velocity_x_set(element, 0)\n"
      "  velocity_z_set(element, 0)\n"
      "endif\n"
      "if global(10) = 2\n"
      "  friction_xz(element, 496)\n"
      "endif\n"
      "friction_xz(element, 508)\n"
      "\n"
      "; the wheel turns towards its lock while a key is held and back when\n"
      "; it is let go; the faster the car, the less it can turn\n"
      "lock = 11000 - abs(speed) / 80\n"
      "if lock < 2600\n"
      "  lock = 2600\n"
      "endif\n"
      "goal = 0\n"
      "if left <> 0\n"
      "  goal = lock\n"
      "endif\n"
      "if right <> 0\n"
      "  goal = -lock\n"
      "endif\n"
      "if wheel < goal\n"
      "  wheel = wheel + 900\n"
      "  if wheel > goal\n"
      "    wheel = goal\n"
      "  endif\n"
      "endif\n"
      "if wheel > goal\n"
      "  wheel = wheel - 900\n"
      "  if wheel < goal\n"
      "    wheel = goal\n"
      "  endif\n"
      "endif\n"
      "steer(element, wheel, 40)\n"
      "\n"
      "; move, then sit on the ground and lean with it\n"
      "velocity_y_set(element, 0)\n"
      "velocity_update(element)\n"
      "over_ground_slope(element, 0, 2500)\n"
      "boundary_rebound(element, 2mt)\n"
      "\n"
      "; bumps: the rival shares the blow, a tree throws the car back\n"
      "hit = collision(element, 6)\n"
      "if hit <> 0\n"
      "  if [hit and 2] <> 0\n"
      "    rebound(element, rival)\n"
      "  else\n"
      "    boing_x(element)\n"
      "    boing_z(element)\n"
      "    friction_xz(element, 180)\n"
      "  endif\n"
      "endif\n"
      "\n"
      "; checkpoints: the gate just passed sounds\n"
      "next = race_next_checkpoint(element)\n"
      "if next <> passed\n"
      "  play_sound(element_index(gates, passed))\n"
      "  passed = next\n"
      "endif\n"
      "\n"
      "; laps: a lap ends on the start line; the best time is kept\n"
      "lap = race_lap(element)\n"
      "if lap > shown\n"
      "  if lap > 0\n"
      "    if best = 0\n"
      "      best = laptime\n"
      "    endif\n"
      "    if laptime < best\n"
      "      best = laptime\n"
      "    endif\n"
      "  endif\n"
      "  shown = lap\n"
      "  global_set(0, lap)\n"
      "  globals_io_set(0, 0)\n"
      "  globals_save(\"./temp/demolaps.txt\")\n"
      "  if lap >= laps\n"
      "    ; the race is over: the place is kept, the last lap's time stays shown\n"
      "    if finished = 0\n"
      "      finished = race_position(element)\n"
      "      global_set(11, finished)\n"
      "      global_set(10, 2)\n"
      "    endif\n"
      "  else\n"
      "    laptime = 0\n"
      "  endif\n"
      "endif\n"
      "if lap >= 0\n"
      "  if finished = 0\n"
      "    laptime = laptime + 1\n"
      "  endif\n"
      "endif\n"
      "\n"
      "; what the head-up display shows\n"
      "count = next\n"
      "if next = 0\n"
      "  if lap >= 0\n"
      "    count = 6\n"
      "  endif\n"
      "endif\n"
      "global_set(1, limit(lap + 1, 1, laps))\n"
      "global_set(2, [laptime * 10] / 3)\n"
      "global_set(3, [best * 10] / 3)\n"
      "if finished = 0\n"
      "  global_set(4, race_position(element))\n"
      "else\n"
      "  global_set(4, finished)\n"
      "endif\n"
      "global_set(5, speed_xz(element) / 4741)\n"
      "global_set(6, count)\n"
      "\n"
      "; the engine sings higher with speed and revs with the throttle\n"
      "samplerate_set(element, 2600 + speed_xz(element) / 90 - gas * 700)\n";
}

std::string rival_brain() {
  // Playing starts at step 1 because step 0 is the absolute grid position and later steps are
  // changes. When the line runs out, it is reset to the lap's first step and played again in the
  // same run, so no tic is lost. The lap ends exactly where that step starts from, so repeated
  // laps do not drift. The test is for more than 0, so the rival drives on after the player has
  // finished.
  return
      "; The rival: drives its recorded racing line lap after lap from the\n"
      "; moment the race starts, keeping to the ground.\n"
      "userele line = 0\n"
      "; the track element that holds the racing line\n"
      "userint loop = 1\n"
      "; the step of the line where a lap begins\n"
      "var entered = 0\n"
      "\n"
      "if entered = 0\n"
      "  race_on(element)\n"
      "  track_play_reset(line, 1)\n"
      "  entered = 1\n"
      "endif\n"
      "if global(10) > 0\n"
      "  if track_play(element, line) = -1\n"
      "    track_play_reset(line, loop)\n"
      "    track_play(element, line)\n"
      "  endif\n"
      "  velocity_update(element)\n"
      "  spin_update(element)\n"
      "endif\n"
      "over_ground_slope(element, 0, 0)\n"
      "samplerate_set(element, 2400 + speed_xz(element) / 90)\n";
}

std::string shadow_brain() {
  // Both shadows share this text. The 0 is just the default; the car each one follows comes from
  // its element's values.
  return
      "; A car's shadow: lies under its car wherever it goes.\n"
      "userele car = 0\n"
      "; the car\n"
      "join(car, element)\n";
}

std::string camera_brain() {
  // The order counts: the camera is moved first, then lifted to at least 1.5 m above the ground,
  // and aimed from that final place. The tilt of -7 degrees is added to the aim, so it has to come
  // after track(). The offsets 2.9 m and 8.5 m are also used for the camera's starting place in
  // the project writer and should change together with it.
  return
      "; Chase camera: hangs behind and above the player's car and looks at\n"
      "; it; the listener of positional sound rides with it.\n"
      "userele car = 0\n"
      "; the car to follow\n"
      "var floor = 0\n"
      "\n"
      "follow(element, car, 2.9mt, -8.5mt, 28)\n"
      "floor = ground_level(element) + 1.5mt\n"
      "if position_y(element) < floor\n"
      "  position_y_set(element, floor)\n"
      "endif\n"
      "track(element, car)\n"
      "rotation_x_add(element, -7dg)\n"
      "listener(element)\n";
}

std::string daylight_brain() {
  // Global 10 stays at 2 once the race is over, so played is what keeps the fanfare from starting
  // again in every later tic.
  return
      "; Daylight over the whole course. It also carries the fanfare of the\n"
      "; finish and stays with the camera, so that the fanfare sounds near.\n"
      "userele camera = 0\n"
      "; the camera to stay with\n"
      "var played = 0\n"
      "\n"
      "position_copy(camera, element)\n"
      "if played = 0\n"
      "  if global(10) = 2\n"
      "    play_sound(element)\n"
      "    played = 1\n"
      "  endif\n"
      "endif\n";
}

std::string tree_brain() {
  // Mask 3 takes in the player's car (1) and the rival (2). With no declarations, this brain's
  // parameter list is just "0".
  return
      "; A tree: thumps when a car runs into it (once, while a car keeps\n"
      "; pushing against it).\n"
      "if collision(element, 3) <> 0\n"
      "  if sound_status(element) = 0\n"
      "    play_sound(element)\n"
      "  endif\n"
      "endif\n";
}

std::string plate_brain() {
  return
      "; A plate of the head-up display, half see-through.\n"
      "translucent(element, 1)\n";
}

std::string counter_brain() {
  // One text serves all the counters; which and largest are set for each of them in the element's
  // values, so a new counter needs no new brain.
  return
      "; A counter of the head-up display: shows one of the race's globals,\n"
      "; held at the largest value its digits can show (99.99 for a lap time).\n"
      "userint which = 1\n"
      "; the global shown\n"
      "userint largest = 9\n"
      "; the largest value the counter's digits can show\n"
      "credits_set(element, limit(global(which), 0, largest))\n";
}

std::string countdown_brain() {
  return
      "; The countdown: shows the picture the race director asks for.\n"
      "if global(12) = 0\n"
      "  hide(element)\n"
      "else\n"
      "  show(element)\n"
      "  animation_frame_set(element, global(12))\n"
      "endif\n";
}

std::string finish_brain() {
  // The player's car sets the place in global 11 before it sets global 10 to 2, so the place is
  // known by the time this picture appears.
  return
      "; The finish: once the race is over, tells the player's place.\n"
      "if global(10) = 2\n"
      "  show(element)\n"
      "  animation_frame_set(element, global(11))\n"
      "else\n"
      "  hide(element)\n"
      "endif\n";
}

// ---- Element records ---------------------------------------------------------------

enum Type : int { kCamera = 0, kSprite = 5, kCounter = 8, kTrack = 9, kLight = 10, kVisual = 11, kBoundary = 12 };

// What record() needs to write one line of the project. The defaults describe a visual element at
// the origin with the silent sound and no brain, so the writer sets just what differs.
struct Element {
  std::string name;
  int type = kVisual;
  std::string aspect;
  std::string sound = "./sounds/null_.wav";
  std::string sound_params = "4096/2/50/0/0";
  double x = 0, y = 0, z = 0;           // metres (pixels for sprites and counters)
  double rx = 0, ry = 0, rz = 0;        // degrees
  // Brains test these as bits: the player's car is 1, the rival 2, a tree 4 and a gate 8, so a
  // collision mask of 6 means rival or tree. Elements that set nothing also have 1; the tiles,
  // shadows, racing line and grandstand take 0.
  int id = 1;
  double radius = 0;
  // The layout depends on the type: a light, a sprite, a counter and the camera each put different
  // values here.
  std::string area = "0/0/0/0/0x0";
  double scale = 1;
  std::string brain;                    // the source; empty for none
  std::string brain_file;               // its .brn name beside the project
  // Values for declarations by name, replacing the brain's defaults in the record. Keys must be in
  // lower case, and an element is referred to by its index written as text.
  std::map<std::string, std::string> values;
};

// Places the values by field number and joins them with "|". Nothing is escaped, so a name, path
// or value must not contain "|" or a line break.
std::string record(const Element& e) {
  const bool screen = e.type == kSprite || e.type == kCounter;
  // Screen elements are placed in whole pixels, scene elements in metres with three decimals.
  auto number = [&](double v) { return screen ? std::to_string(int(std::lround(v))) : decimal(v); };
  // The index is the field number, which starts at 1; f[0] stays unused and the joined line begins
  // with f[1].
  std::vector<std::string> f(45);
  f[1] = e.name;
  f[2] = e.aspect;
  f[3] = e.sound;
  f[4] = "-";
  f[5] = number(e.x);
  f[6] = number(e.y);
  f[7] = number(e.z);
  f[8] = f[9] = f[10] = "0";
  f[11] = decimal(e.rx);
  f[12] = decimal(e.ry);
  f[13] = decimal(e.rz);
  f[14] = f[15] = f[16] = "0";
  f[17] = f[18] = f[19] = "0.000";
  f[20] = f[21] = f[22] = "0";
  f[23] = f[24] = f[25] = "0.000";
  f[26] = f[27] = f[28] = "0";
  f[29] = "0";
  f[30] = "0";
  f[31] = std::to_string(e.id);
  f[32] = decimal(e.radius);
  f[33] = "1";
  f[34] = "0";
  f[35] = e.brain.empty() ? "0" : parameter_list(e.brain, e.values);
  f[36] = std::to_string(e.type);
  f[37] = e.area;
  f[38] = "0/1";
  f[39] = e.sound_params;
  f[40] = std::to_string(e.brain.empty() ? 0 : brain_signature(e.brain));
  std::string r = f[1];
  int last = 40;
  // The scale fields are added only when they differ from 1, so other records end at field 40.
  // Field 41 stays empty but keeps its place: after the signature a tree scaled by 1.25 has
  // "||1.250|1.250|1.250".
  if (e.scale != 1) {
    f[42] = f[43] = f[44] = decimal(e.scale);
    last = 44;
  }
  for (int k = 2; k <= last; ++k) r += "|" + f[size_t(k)];
  return r;
}

// ---- The project --------------------------------------------------------------------

struct Project {
  std::vector<Element> elements;
  // Returns the element's index, the number that brains, collision pairs and the "@" sections
  // refer to, so elements must not be moved or removed afterwards. The element is copied: later
  // changes have to go through elements, not through the caller's variable.
  int add(const Element& e) {
    elements.push_back(e);
    return int(elements.size()) - 1;
  }
};

// The rival's drive as a track file: the first step absolute, then the
// change of every tic (positions in 1/512,000 m, the heading in 1/512 degree).
kitdata::Bytes rival_track() {
  const demo::RivalDrive& d = demo::rival_drive();
  kitdata::Bytes b;
  // Keeps the rounded values of the previous tic. Taking differences between rounded values makes
  // the steps add up exactly to the rounded position, with no error building up over a lap.
  int64_t last[6] = {};
  // The heading is followed without its jump at half a turn. From 179 to -179 degrees the raw
  // change is -358; it is brought to +2 and the running heading becomes 181.
  double unwrapped = d.tics.front().heading, previous = unwrapped;
  for (size_t i = 0; i < d.tics.size(); ++i) {
    const demo::Placement& p = d.tics[i];
    double dh = p.heading - previous;
    while (dh > kPi) dh -= 2 * kPi;
    while (dh < -kPi) dh += 2 * kPi;
    if (i > 0) unwrapped += dh;
    previous = p.heading;
    // The lap's last tic is its first position again: its heading too,
    // a whole turn round, so that the next lap starts from it.
    const int64_t now[6] = {std::llround(p.p.x * 512000), std::llround(p.height * 512000), std::llround(p.p.z * 512000),
                            0, std::llround(degrees(unwrapped) * 512), 0};
    for (int k = 0; k < 6; ++k) {
      // Each tic takes six 32-bit words. Positions fit: the map's edge at 160 m is 81,920,000
      // units, far below the signed limit.
      kitdata::put_u32(b, uint32_t(int32_t(i == 0 ? now[k] : now[k] - last[k])));
      last[k] = now[k];
    }
  }
  return b;
}

// The collision file: the pairs that collide (channel 1) and the scene
// settings in the nine words at its end.
// The chase camera: the whole screen, a little wider than the kit's
// default camera (field 0.6 at the front plane: about 62 degrees across).
kitdata::Bytes camera_file() {
  kitdata::Bytes b;
  // The mark fills the first four bytes and zeros pad the header to 64; the 28 words that follow
  // make the file 176 bytes long.
  for (char c : {'d', '3', '0', '.'}) kitdata::put_u8(b, uint8_t(c));
  while (b.size() < 64) kitdata::put_u8(b, 0);
  // Words that are not set below are written as 0.
  int32_t block[28] = {};
  block[2] = 640;     // width
  block[5] = 480;     // height
  block[8] = 639;     // right, inclusive
  block[9] = 479;     // bottom, inclusive
  block[12] = -400;   // focal
  block[13] = 31760;  // field of view: 62 degrees in angle units
  block[17] = 2;
  block[24] = 54;
  // The conversion keeps the bits of a negative value: -400 goes out as 0xFFFFFE70.
  for (int32_t v : block) kitdata::put_u32(b, uint32_t(v));
  return b;
}

kitdata::Bytes collision_file(const std::vector<std::pair<int, int>>& pairs) {
  kitdata::Bytes b(65536, 0);
  // A 256 by 256 table with the smaller index as the row, so the order within a pair does not
  // matter: elements 7 and 9 set byte 256 * 7 + 9 = 1801. Both indices must stay below 256.
  for (auto [i, j] : pairs) b[size_t(256 * std::min(i, j) + std::max(i, j))] = 1;
  // Packs the haze as 0xFFB8C8D8. The fog and background take it from demo::kHaze, the same
  // constant meant for the sky picture's lowest part, so that the horizon shows no seam.
  const uint32_t haze = 0xFF000000u | uint32_t(demo::kHaze.r) << 16 | uint32_t(demo::kHaze.g) << 8 | uint32_t(demo::kHaze.b);
  // NORMAL DISPLAY, texture filtering, fog, dithering, 3D background, sound
  // HIGH (22,050 Hz) with HIGH mixing (four sounds placed in 3D at once).
  const uint32_t quality = 0x4 | 0x8 | 0x10 | 0x20 | 0x100 | (2u << 9) | (2u << 11);
  // The fog is complete at 210 m and clipping starts at 230 m, so distant parts have already faded
  // into the haze when they are cut off. Keep the fog's end below the clipping distance.
  const uint32_t settings[9] = {60,   // fog start, metres
                                210,  // fog end
                                haze,  // fog and background colour
                                230,  // clipping distance
                                0,    // hood: the picture's top row ...
                                479,  // ... and bottom row stretch over the dome
                                0,    // hood kind: the whole sphere
                                quality,
                                50};  // closeness: the front plane 0.5 m away
  // Writes the words lowest byte first, from byte 65024, which is the start of row 254. A pair in
  // that row could use column 255 alone, so these 36 bytes cannot clash with the table.
  for (int k = 0; k < 9; ++k)
    for (int byte = 0; byte < 4; ++byte) b[size_t(65024 + 4 * k + byte)] = uint8_t(settings[k] >> (8 * byte));
  return b;
}

// Common start of the plates, labels, countdown and finish pictures: a position in pixels and an
// area covering the 640 by 480 screen. The caller adds a brain where one is wanted.
Element sprite_element(const std::string& name, const std::string& picture, int x, int y) {
  Element e;
  e.name = name;
  e.type = kSprite;
  e.aspect = stored(picture);
  e.x = x;
  e.y = y;
  e.area = "0/0/639/479/640x480";
  return e;
}

}  // namespace

// Builds the element list first, then writes the files from it. Elements that refer to ones added
// later get those values afterwards, once the index is known; the collision pairs are gathered on
// the way.
KITDATA_WRITER(demo_game) {
  Project p;

  Element director;
  director.name = "Race director";
  director.type = kBoundary;
  director.aspect = stored("terrain.m3d");
  director.brain = director_brain();
  director.brain_file = "director.brn";
  const int i_director = p.add(director);

  Element daylight;
  daylight.name = "Daylight";
  daylight.type = kLight;
  daylight.aspect = "";
  daylight.area = "0/96-102-118/1023";
  daylight.sound = stored("fanfare.wav");
  daylight.sound_params = "4096/5/50/1/0";
  daylight.brain = daylight_brain();
  daylight.brain_file = "daylight.brn";
  const int i_daylight = p.add(daylight);

  Element sun;
  sun.name = "Sun";
  sun.type = kLight;
  sun.aspect = "";
  sun.area = "3/255-242-214/1023";
  sun.rx = 50;
  sun.ry = 30;
  p.add(sun);

  // Tiles are numbered from the south-west, eastwards and then north, and the number also picks
  // the model file. The names array has four entries, so a larger kTerrainTilesPerSide needs more
  // of them.
  for (int t = 0; t < demo::kTerrainTilesPerSide * demo::kTerrainTilesPerSide; ++t) {
    static const char* names[4] = {"Terrain south-west", "Terrain south-east", "Terrain north-west",
                                   "Terrain north-east"};
    Element tile;
    tile.name = names[t];
    tile.aspect = stored("tile" + std::to_string(t) + ".v3d");
    tile.id = 0;
    p.add(tile);
  }

  const demo::Placement left = demo::grid_slot(false), right = demo::grid_slot(true);
  Element car;
  car.name = "Player car";
  car.aspect = stored("car.v3d");
  car.sound = stored("engine.wav");
  car.sound_params = "4096/4/50/0/0";
  car.x = left.p.x;
  car.y = left.height;
  car.z = left.p.z;
  car.ry = degrees(left.heading);
  car.id = 1;
  car.radius = 1.7;
  car.brain = car_brain();
  car.brain_file = "car.brn";
  const int i_car = p.add(car);

  Element shadow;
  shadow.name = "Player car shadow";
  shadow.aspect = stored("shadow.v3d");
  shadow.x = car.x;
  shadow.y = car.y;
  shadow.z = car.z;
  shadow.ry = car.ry;
  shadow.id = 0;
  shadow.brain = shadow_brain();
  shadow.brain_file = "shadow.brn";
  shadow.values["car"] = std::to_string(i_car);
  p.add(shadow);

  // Starts as a copy of the player's car and keeps its engine sound and collision radius. The
  // brain is replaced, and the car's own values are filled in later, so none of them come along.
  Element rival = car;
  rival.name = "Rival car";
  rival.aspect = stored("rival.v3d");
  rival.sound_params = "4096/4/50/0/-2";
  rival.x = right.p.x;
  rival.y = right.height;
  rival.z = right.p.z;
  rival.ry = degrees(right.heading);
  rival.id = 2;
  rival.brain = rival_brain();
  rival.brain_file = "rival.brn";
  const int i_rival = p.add(rival);

  // Keeps the model, brain and heading of the first shadow. The heading fits without being set
  // again because grid_slot() gives both lanes the same one.
  Element rival_shadow = shadow;
  rival_shadow.name = "Rival car shadow";
  rival_shadow.x = rival.x;
  rival_shadow.y = rival.y;
  rival_shadow.z = rival.z;
  rival_shadow.values["car"] = std::to_string(i_rival);
  p.add(rival_shadow);

  Element line;
  line.name = "Racing line";
  line.type = kTrack;
  line.aspect = stored("rival.i3d");
  line.id = 0;
  const int i_line = p.add(line);
  // Set through p.elements because add() has already copied the rival; changing the local variable
  // here would have no effect.
  p.elements[size_t(i_rival)].values["line"] = std::to_string(i_line);
  // rival_track() writes one step for each tic, so the index of the lap's first tic is also its
  // step number in the file.
  p.elements[size_t(i_rival)].values["loop"] = std::to_string(demo::rival_drive().loop_start);

  // The camera starts where it will hang behind the car.
  const demo::Vec2 forward{-std::sin(left.heading), std::cos(left.heading)};
  Element camera;
  camera.name = "Chase camera";
  camera.type = kCamera;
  camera.aspect = stored("chase.03d");
  camera.sound = stored("beep.wav");
  camera.sound_params = "4096/5/50/1/0";
  camera.x = left.p.x - forward.x * 8.5;
  camera.y = left.height + 2.9;
  camera.z = left.p.z - forward.z * 8.5;
  camera.ry = car.ry;
  camera.rx = 12;
  camera.area = "0/0/639/479/0/20&40/7";
  camera.brain = camera_brain();
  camera.brain_file = "camera.brn";
  camera.values["car"] = std::to_string(i_car);
  const int i_camera = p.add(camera);
  p.elements[size_t(i_director)].values["beeper"] = std::to_string(i_camera);
  p.elements[size_t(i_daylight)].values["camera"] = std::to_string(i_camera);

  // Index of the start gate. The car's brain finds the other gates by counting on from it, so they
  // must be added one after another, in checkpoint order, with no other element between them.
  int i_gates = -1;
  for (int k = 0; k < demo::kGateCount; ++k) {
    const demo::Gate& g = demo::gates()[size_t(k)];
    Element gate;
    gate.name = k == 0 ? std::string("Start gate") : "Checkpoint " + std::to_string(k);
    gate.aspect = stored(k == 0 ? "startgate.v3d" : "gate.v3d");
    gate.sound = stored(k == 0 ? "lapbell.wav" : "chime.wav");
    gate.sound_params = "4096/8/50/1/0";
    gate.x = g.centre.x;
    gate.y = demo::terrain_height(g.centre.x, g.centre.z);
    gate.z = g.centre.z;
    gate.ry = degrees(g.heading);
    // Outside both collision masks used by the brains (6 and 3), and gates are not in the pair
    // list either, so cars drive through them.
    gate.id = 8;
    const int i = p.add(gate);
    if (k == 0) i_gates = i;
  }
  p.elements[size_t(i_car)].values["rival"] = std::to_string(i_rival);
  p.elements[size_t(i_car)].values["gates"] = std::to_string(i_gates);
  // Replaces the default of 3 in the car's brain. The project's description line says "three-lap"
  // in plain text and has to be changed by hand if kLaps does.
  p.elements[size_t(i_car)].values["laps"] = std::to_string(demo::kLaps);

  const demo::Placement stand = demo::grandstand();
  Element grandstand;
  grandstand.name = "Grandstand";
  grandstand.aspect = stored("stand.v3d");
  grandstand.x = stand.p.x;
  grandstand.y = stand.height;
  grandstand.z = stand.p.z;
  grandstand.ry = degrees(stand.heading);
  grandstand.id = 0;
  p.add(grandstand);

  // Holds the player's car with the rival and, further down, with each tree. The rival has no
  // pairs with trees.
  std::vector<std::pair<int, int>> pairs{{i_car, i_rival}};
  int tree_number = 0;
  for (const demo::Placement& t : demo::trees()) {
    Element tree;
    tree.name = "Tree " + std::to_string(++tree_number);
    tree.aspect = stored("tree" + std::to_string(t.kind) + ".v3d");
    tree.sound = stored("thump.wav");
    tree.sound_params = "4096/6/50/1/0";
    tree.x = t.p.x;
    tree.y = t.height - 0.2;
    tree.z = t.p.z;
    tree.ry = degrees(t.heading);
    // Rounded to the three decimals that the record keeps, so the radius below is worked out from
    // the scale as written. A value such as 1.0004 becomes exactly 1 and gives the short record.
    tree.scale = std::round(t.scale * 1000) / 1000;
    tree.id = 4;
    tree.radius = 0.8 * tree.scale;
    tree.brain = tree_brain();
    tree.brain_file = "tree.brn";
    pairs.emplace_back(i_car, p.add(tree));
  }

  // The head-up display, drawn in element order over the 3D view.
  for (size_t k = 0; k < std::size(demo::kPlates); ++k) {
    const demo::Plate& pl = demo::kPlates[k];
    Element plate = sprite_element("Display plate " + std::to_string(k + 1), "plate" + std::to_string(k) + ".pcx", pl.x1,
                                   pl.y1);
    plate.brain = plate_brain();
    plate.brain_file = "plate.brn";
    p.add(plate);
  }
  // Comes after the plates and before the counters, so the labels are drawn over the plates.
  p.add(sprite_element("Display labels", "labels.pcx", 0, 0));
  for (const demo::HudCounter& c : demo::kHudCounters) {
    Element counter;
    counter.name = c.name;
    counter.type = kCounter;
    counter.aspect = stored(c.big ? demo::kBigDigits.file : demo::kSmallDigits.file);
    counter.x = c.x;
    counter.y = c.y;
    // The divisor sets the number of digits: 1000 gives four, and the largest value set below is
    // then 9999.
    counter.area = std::to_string(c.divisor) + "/" + std::to_string(c.point) + "/0/0/0x0";
    counter.brain = counter_brain();
    counter.brain_file = "counter.brn";
    counter.values["which"] = std::to_string(c.global);
    // Digits from the first divisor down to the units: all nines is the most
    // they can show.
    counter.values["largest"] = std::to_string(c.divisor * 10 - 1);
    p.add(counter);
  }
  Element countdown = sprite_element("Countdown", "count.pcx", demo::kCountdownX, demo::kCountdownY);
  countdown.brain = countdown_brain();
  countdown.brain_file = "countdown.brn";
  p.add(countdown);
  Element finish = sprite_element("Finish", "finish.pcx", demo::kFinishX, demo::kFinishY);
  finish.brain = finish_brain();
  finish.brain_file = "finish.brn";
  p.add(finish);

  // The project file: description, count, records, the settings line (the
  // 3D background's picture, once round), then every element's brain.
  std::string prj = ";Glimmer demo: a three-lap race round a hill circuit\n" + std::to_string(p.elements.size()) + "\n";
  for (const Element& e : p.elements) prj += record(e) + "\n";
  prj += stored("sky.bmp") + "|1|\n";
  std::map<std::string, std::string> brains;
  for (size_t k = 0; k < p.elements.size(); ++k) {
    // Elements without a brain get their "@" line too, so the sections run parallel to the
    // records. A brain's text has to end with a line feed, or the next "@" would not start a line
    // of its own.
    prj += "@" + std::to_string(k) + "\n";
    prj += p.elements[k].brain;
    // Elements with the same file name share one entry and the last text wins, so they must have
    // the same brain. The values of single elements are in their records, not in these files.
    if (!p.elements[k].brain.empty()) brains[p.elements[k].brain_file] = p.elements[k].brain;
  }
  kitdata::write_text(std::string(kFolder) + "demo.prj", crlf(prj));
  kitdata::write_file(std::string(kFolder) + "demo.col", collision_file(pairs));
  kitdata::write_file(std::string(kFolder) + "rival.i3d", rival_track());
  kitdata::write_file(std::string(kFolder) + "chase.03d", camera_file());
  for (const auto& [name, text] : brains) kitdata::write_text(std::string(kFolder) + "brains/" + name, crlf(text));
}
