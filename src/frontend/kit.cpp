// kit, the engine's command-line front-end: each command writes runmode.ini
// (and host.ini when asked) in the kit folder, starts the engine there,
// waits for it, and reports the result. One file per command
// (kit_<command>.cpp); this one holds the usage text and the dispatch.
// Depends on POSIX only; the engine is a separate program beside it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/kit_common.h"

namespace kit {

// The commands are defined in other files and declared here so that the table below can hold their
// addresses. Each declaration must match its definition, the namespace included: a definition with
// another parameter type would be a separate overload, and the name used here would stay
// unresolved at link time.
int kit_run(const Args& args);
int kit_mode(const Args& args);
int kit_check(const Args& args);
int kit_build(const Args& args);
int kit_play(const Args& args);
int kit_collisions(const Args& args);
int kit_rename(const Args& args);
int kit_scancodes(const Args& args);
int kit_track(const Args& args);
int kit_explode(const Args& args);
int kit_visual(const Args& args);
int kit_new(const Args& args);
int kit_projects(const Args& args);
int kit_browse(const Args& args);
int kit_edit_text(const Args& args);
int kit_params(const Args& args);
int kit_brain(const Args& args);
int kit_scene(const Args& args);
int kit_quality(const Args& args);
int kit_area(const Args& args);
int kit_config(const Args& args);
// Not a command word: it has no entry in the table. main calls it when the program itself runs
// under the name config.exe, and hands it the whole argument list, since there is no command word
// to take off.
int config_program(const Args& args);
int kit_edit(const Args& args);

// One string made of adjacent literals, so each line needs its own \n. It is printed with fputs,
// not as a printf format, so a percent sign would need no doubling. Nothing ties it to kCommands:
// a command added to or renamed in the table has to be changed here by hand. The exit statuses at
// its end are a promise to scripts, and main returns a command's result unchanged, so the commands
// themselves have to keep it.
const char kUsage[] =
    "usage: kit COMMAND [ARGUMENTS] [OPTIONS]\n"
    "\n"
    "Starts the Glimmer engine in the kit folder for one task and reports how it ended.\n"
    "\n"
    "commands:\n"
    "  run PROJECT                 test-run a project (run mode 1); succeeds when the run\n"
    "                              completed, that is when the engine wrote temp/wasok.dat\n"
    "  check PROJECT [--fix]       check a project file, the files it names and its brains\n"
    "                              (compiled headless), printing FILE:LINE: findings;\n"
    "                              succeeds when there is no error; --fix rewrites a\n"
    "                              project file whose lines end in LF only with CR LF\n"
    "  mode N PROJECT [ELEMENT]    start the engine in run mode N (0 to 14) on a project,\n"
    "                              with ELEMENT (default 0) as the current element\n"
    "  build PROJECT... [--name WINDOW_NAME] [--out DIR] [--tar FILE.tar.gz]\n"
    "                              make the stand-alone game of the projects (the first\n"
    "                              one starts it) in kelpoexe/ of the kit folder, or DIR\n"
    "  play DIR                    play a stand-alone game folder\n"
    "  edit PROJECT [ELEMENT]      the virtual editor (run mode 3): place, turn and scale\n"
    "                              the elements in the scene with the mouse, starting at\n"
    "                              ELEMENT (default 0); Esc saves the project\n"
    "  collisions PROJECT          the collision-channel editor of a project (run mode 2)\n"
    "  params PROJECT [ELEMENT]    the element parameter editor (run mode 5) on ELEMENT\n"
    "                              (an index or a name, default 0); saves the project\n"
    "  brain PROJECT [ELEMENT]     the brain editor (run mode 13) on ELEMENT's brain;\n"
    "                              saves the project with the edited brain\n"
    "  rename PROJECT [ELEMENT]    the animation renamer (run mode 9), starting at the\n"
    "                              picture of ELEMENT when it is a flat shape or sprite\n"
    "  scancodes                   the scancode viewer (run mode 10)\n"
    "  track PROJECT               saves the last test run's recorded track under a new\n"
    "                              name (the 'Save Recorded Track As' tool)\n"
    "  visual PROJECT [ELEMENT]    the visual editor (run mode 7): edits a copy of a\n"
    "                              visual, saved under visuals/myvisual/\n"
    "  explode PROJECT ELEMENT     the explosion generator (run mode 8): a visual split\n"
    "                              into flying triangles, one .3ds file per frame\n"
    "  new NAME [--from PROJECT]   makes projects/NAME/NAME.prj from the kit's template,\n"
    "                              or as a copy of PROJECT with the files of its folder\n"
    "  projects                    the project browser over the resource kits; prints the\n"
    "                              path of the project chosen, or an empty line\n"
    "  browse [FOLDER] [--kind K]  show the engine's file chooser on FOLDER (default: the\n"
    "                              current folder) and print the path chosen, or an empty\n"
    "                              line when cancelled: the list browser, or with --kind\n"
    "                              the picture browser of kind K (-7 to 12); run mode 15\n"
    "  edit-text FILE [--view]     edit a text file in the engine's text editor (run mode\n"
    "                              16), or only show it with --view\n"
    "  scene PROJECT               the scene settings (run mode 12): clipping distance,\n"
    "                              fog, fog colour, 3D background picture and its hood\n"
    "  quality PROJECT             the display and sound quality settings (run mode 11)\n"
    "  area PROJECT ELEMENT        drag the display rectangle of ELEMENT over the frame\n"
    "                              pictures (run mode 14)\n"
    "  config [--show] [--mode WxH] [--window|--fullscreen] [--quality WORD]\n"
    "         [--sound Q] [--mixing Q] [--folder DIR]\n"
    "                              the display configuration: the display mode (of the\n"
    "                              modes this machine offers), window or full screen and\n"
    "                              the quality word (--device, --display, --filtering,\n"
    "                              --fog, --dithering, --specularity, --textures,\n"
    "                              --background set its fields); writes dsplmode.dat,\n"
    "                              quality.dat and host.ini's display mode; --show\n"
    "                              prints the settings; without options the engine's\n"
    "                              menu of all of them (run mode 20)\n"
    "  help, --help                this text\n"
    "  --version                   the version of this kit\n"
    "\n"
    "PROJECT is a path relative to the kit folder (projects/demo/demo.prj) or to the\n"
    "current folder.\n"
    "\n"
    "options of the commands that start the engine (written to host.ini in the kit\n"
    "folder for this run only):\n"
    "  --window | --fullscreen | --headless   how the engine shows itself\n"
    "  --scale fit|N              window size as a multiple of the picture\n"
    "  --integer-scaling          only whole multiples of the picture\n"
    "  --input FILE               input script (headless runs)\n"
    "  --capture FOLDER           captured frames go here as PNG\n"
    "  --capture-tics LIST        tics after which a frame is captured, e.g. 10,60\n"
    "  --max-tics N               a test run ends after N steps, as Escape would end it\n"
    "  --messages FILE            every message box is appended to FILE with its answer\n"
    "  --answer first|second|key  the answer when the input script gives none\n"
    "  --keys FILE                every key the engine takes is appended to FILE\n"
    "  --virtual-clock            every reading of the tick clock advances it one tick\n"
    "  --watch (run only)         start the test run again whenever the project, its\n"
    "                              collision file, a brain or a resource it names\n"
    "                              changes; the window keeps its place; Ctrl+C ends\n"
    "  --record FILE (run only)   write what the run's brains saw to FILE as an input\n"
    "                              script; --headless --input FILE replays the run\n"
    "options of run (written to netmode.ini in the kit folder for this run only):\n"
    "  --host [PORT]              create a network session (default port 47624)\n"
    "  --join ADDRESS[:PORT]      join the network session at ADDRESS\n"
    "\n"
    "check takes no options but --fix: it always runs headless with a message log of\n"
    "its own.\n"
    "new runs headless unless --window or --fullscreen is given.\n"
    "\n"
    "Ctrl+C (SIGINT), SIGTERM and SIGHUP are passed on to the engine, which ends as\n"
    "if its window had been closed; kit waits for it and puts your host.ini back.\n"
    "\n"
    "exit status: 0 when the task completed (for check: no error found), 1 when\n"
    "it did not, a brain did not compile or the task is not available, 2 for a usage\n"
    "error.\n";

namespace {

// Ties a command word to the function that carries it out. main walks the table of these from the
// top and runs the first match, so the order of entries matters only if a word were listed twice.
struct Command {
  // Compared with the first argument by content, whole and case-sensitive: "edit" does not match
  // "edit-text", and "Run" is not "run".
  const char* name;
  // Gets the arguments after the command word, so "kit area demo.prj 3" calls kit_area with
  // {"demo.prj", "3"}. Its return value becomes the exit status of the process.
  int (*run)(const Args& args);
};

// One line per command.
const Command kCommands[] = {
    {"run", kit_run},
    {"mode", kit_mode},
    {"check", kit_check},
    {"build", kit_build},
    {"play", kit_play},
    {"collisions", kit_collisions},
    {"rename", kit_rename},
    {"scancodes", kit_scancodes},
    {"track", kit_track},
    {"explode", kit_explode},
    {"visual", kit_visual},
    {"new", kit_new},
    {"projects", kit_projects},
    {"browse", kit_browse},
    {"edit-text", kit_edit_text},
    {"params", kit_params},
    {"brain", kit_brain},
    {"scene", kit_scene},
    {"quality", kit_quality},
    {"area", kit_area},
    {"config", kit_config},
    {"edit", kit_edit},
};

}  // namespace
}  // namespace kit

#include "kit_version.h"

// Decides in a fixed order: the name the program was started under, an empty command line, help,
// version, and last the command table. The tests before the table only print or hand over, so
// signal forwarding is started after them.
int main(int argc, char** argv) {
  // The program name is left out, so args[0] is the command word: "kit check demo.prj --fix" gives
  // {"check", "demo.prj", "--fix"}.
  const kit::Args args(argv + 1, argv + argc);
  // Copied into a stand-alone game folder as config.exe, kit is that
  // folder's display configuration program.
  const std::string self = argc > 0 ? argv[0] : "";
  // Keeps what follows the last slash: for "game/config.exe" the slash is at 4 and the name starts
  // at 5. Without a slash rfind returns npos, and npos + 1 wraps round to 0, so the whole string
  // is kept.
  const std::string self_name = self.substr(self.rfind('/') + 1);
  // Tested before everything else, because under this name an empty command line is not an error
  // and --help belongs to config_program, not to kit's usage text.
  if (self_name == "config.exe") return kit::config_program(args);
  // Must stay ahead of the tests below, which read args[0] without checking that there is one.
  if (args.empty()) return kit::usage_error("no command given");
  // A help flag counts at any position and wins over the rest of the line, even after an unknown
  // command or where an option expects its value: "kit run demo.prj --help" prints the usage text
  // and starts nothing. No command in the table therefore ever sees --help or -h.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(kit::kUsage, stdout);
      return 0;
    }
  // The bare word asks for help only in first place, so "kit new help" still reaches kit_new with
  // "help" as its argument. Words after it are ignored.
  if (args[0] == "help") {
    std::fputs(kit::kUsage, stdout);
    return 0;
  }
  // Also recognised in first place only; further along it is passed to the command like any other
  // argument.
  if (args[0] == "--version") {
    // GLIMMER_KIT_VERSION has to be a C string, as it is printed with %s.
    std::printf("kit %s\n", GLIMMER_KIT_VERSION);
    return 0;
  }
  // Has to come before the dispatch, so that forwarding is set up by the time a command starts the
  // engine.
  kit::signal_forwarding_start();
  // The empty case has returned above, so begin() + 1 is valid; with a command word alone, as in
  // "kit scancodes", rest is empty.
  const kit::Args rest(args.begin() + 1, args.end());
  for (const kit::Command& c : kit::kCommands)
    if (args[0] == c.name) return c.run(rest);
  // Reached only when no table entry matched. The status usage_error returns becomes the exit
  // status, as it does for an empty command line.
  return kit::usage_error("unknown command " + args[0]);
}
