// The brain pass of our compiled brains on the workload of 256 elements and
// 3000 tics, with one shared brain and with 256 distinct brain files, beside
// straight C++; and the compile of 256 brains of about 50 lines.
// bench/brain_pass_run.sh runs this and the Lua peers side by side; with
// --listing it prints the compiled code of the shared brain and runs nothing.
// Depends on the engine (compiler, brain pass, routines) and Google Benchmark.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "brain/brain.h"
#include "brain_pass_cpp_peer.h"
#include "brain_pass_workload.h"
#include "project/project.h"

namespace {

std::string g_folder;

void write_text(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// Compiles the 256 elements' brains: one file for all, or one each.
bool compile_workload(bool distinct) {
  for (int i = 0; i < kWorkElements; ++i) {
    const std::string path = g_folder + (distinct ? "brain_" + std::to_string(i) + ".brn" : "shared.brn");
    text_assign(text_values.element_table[i], "E" + std::to_string(i) + "|a|s|" + path + "|0");
  }
  brain_compile.error_flag = false;
  compile_all_brains(kWorkElements);
  return !brain_compile.error_flag;
}

void passes() {
  for (int k = 0; k < kWorkTics; ++k) brain_pass();
}

}  // namespace

int main(int argc, char** argv) {
  if (!workload_engine_init()) return 1;
  char tmpl[] = "/tmp/glimmer-brain-pass-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  g_folder = std::string(tmpl) + "/";
  write_text(g_folder + "shared.brn", workload_brain(0));
  for (int i = 0; i < kWorkElements; ++i) write_text(g_folder + "brain_" + std::to_string(i) + ".brn", workload_brain(i));
  elements.last = kWorkElements - 1;

  // The distinct files must not share compiled code.
  if (!compile_workload(true)) {
    std::fprintf(stderr, "the workload brain does not compile: %s\n", text_string(brain_compile.error_text).c_str());
    return 1;
  }
  std::set<uint32_t> entries;
  for (int i = 0; i < kWorkElements; ++i) entries.insert(brain_entry_of(i));
  std::printf("distinct brains: %zu compiled copies, %u bytes of code\n", entries.size(), brain_code_used());
  if (entries.size() != size_t(kWorkElements)) return 1;

  // --listing prints the compiled code of the shared brain and runs nothing.
  for (int a = 1; a < argc; ++a) {
    if (std::string(argv[a]) != "--listing") continue;
    std::string listing;
    set_brain_code_dump(&listing);
    const bool ok = compile_workload(false);
    set_brain_code_dump(nullptr);
    std::fputs(listing.c_str(), stdout);
    std::filesystem::remove_all(g_folder);
    return ok ? 0 : 1;
  }
  register_pass_benchmark("glimmer_shared", [] { compile_workload(false); }, passes);
  register_pass_benchmark("glimmer_distinct", [] { compile_workload(true); }, passes);
  register_pass_benchmark("cpp_O2", [] {}, [] { cpp_peer_tics(kWorkTics); });
  register_unit_benchmark("glimmer_compile_256", kWorkElements, [] { compile_workload(true); });
  const int rc = run_benchmarks(argc, argv);
  std::filesystem::remove_all(g_folder);
  return rc;
}
