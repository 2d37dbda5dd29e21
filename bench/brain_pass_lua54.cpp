// The brain-pass workload in Lua 5.4: the behaviour chunk with the element
// loop in Lua, the records read and written through C API host functions,
// friction, moving and distance the engine's routines behind host
// functions; and load of the 256 distinct chunks.
// Depends on Lua 5.4, the engine (records, routines) and Google Benchmark.
#include <lua.hpp>

#include <cstdio>
#include <string>

#include "brain_pass_workload.h"
#include "simulation/simulation.h"

namespace {

// An element index and a record word, checked as the engine checks what a
// script hands it: anything outside the records reads 0 and writes nothing.
int32_t* word_of(lua_State* L, int element_arg, int word_arg) {
  const lua_Integer i = luaL_checkinteger(L, element_arg), w = luaL_checkinteger(L, word_arg);
  if (i < 0 || i >= kWorkElements || w < 0 || w >= 256) return nullptr;
  return record_words(int(i)) + w;
}

int32_t ref_of(lua_State* L, int arg) {
  const lua_Integer i = luaL_checkinteger(L, arg);
  return i >= 0 && i < kWorkElements ? int32_t(element_ref(int(i))) : 0;
}

int host_get(lua_State* L) {
  const int32_t* w = word_of(L, 1, 2);
  lua_pushinteger(L, w ? *w : 0);
  return 1;
}

int host_set(lua_State* L) {
  if (int32_t* w = word_of(L, 1, 2)) *w = int32_t(luaL_checkinteger(L, 3));
  return 0;
}

int host_friction_xz(lua_State* L) {
  routines::friction_xz(ref_of(L, 1), int32_t(luaL_checkinteger(L, 2)), 0, 0, 0);
  return 0;
}

int host_velocity_update(lua_State* L) {
  routines::velocity_update(ref_of(L, 1), 0, 0, 0, 0);
  return 0;
}

int host_distance(lua_State* L) {
  lua_pushinteger(L, routines::distance(ref_of(L, 1), ref_of(L, 2), 0, 0, 0));
  return 1;
}

bool run(lua_State* L, const std::string& code, const char* name, int results = 0) {
  if (luaL_loadbuffer(L, code.data(), code.size(), name) != 0 || lua_pcall(L, 0, results, 0) != 0) {
    std::fprintf(stderr, "%s: %s\n", name, lua_tostring(L, -1));
    return false;
  }
  return true;
}

lua_State* workload_state() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "get", host_get);
  lua_register(L, "set", host_set);
  lua_register(L, "friction_xz", host_friction_xz);
  lua_register(L, "velocity_update", host_velocity_update);
  lua_register(L, "distance", host_distance);
  return L;
}

}  // namespace

int main(int argc, char** argv) {
  if (!workload_engine_init()) return 1;
  lua_State* L = workload_state();
  if (!run(L, workload_lua_chunk("lua54", 0), "chunk", 1)) return 1;
  lua_setglobal(L, "workload_behave");
  if (!run(L, workload_file("brain_pass_loop.lua"), "loop")) return 1;

  register_pass_benchmark("lua54_c_api", [] {}, [L] {
    lua_getglobal(L, "workload_tics");
    lua_pushinteger(L, kWorkTics);
    lua_call(L, 1, 0);
  });

  std::string chunks[kWorkElements];
  for (int i = 0; i < kWorkElements; ++i) chunks[i] = workload_lua_chunk("lua54", i);
  lua_State* loader = workload_state();
  // A chunk that does not load would be timed as a fast one: no result then.
  bool load_failed = false;
  register_unit_benchmark("lua54_load_256", kWorkElements, [&chunks, loader, &load_failed] {
    for (const std::string& c : chunks) {
      if (luaL_loadbuffer(loader, c.data(), c.size(), "chunk") != 0) load_failed = true;
      lua_pop(loader, 1);
    }
  });
  const int rc = run_benchmarks(argc, argv);
  if (load_failed) {
    std::fprintf(stderr, "a chunk did not load: no compile figure counts\n");
    return 1;
  }
  return rc;
}
