// The brain-pass workload in LuaJIT 2.1: FFI structs over the engine's
// records and the engine's routines called through the FFI, with one shared
// chunk and the element loop in Lua, and with 256 distinct chunks called by
// a C loop (trace limits raised); and loadstring of the 256 chunks.
// Depends on LuaJIT, the engine (records, routines) and Google Benchmark.
#include <lua.hpp>

#include <cstdio>
#include <string>

#include "brain_pass_workload.h"
#include "simulation/simulation.h"

namespace {

lua_State* g_shared = nullptr;
lua_State* g_distinct = nullptr;
int g_chunks[kWorkElements];

bool run(lua_State* L, const std::string& code, const char* name, int results = 0) {
  if (luaL_loadbuffer(L, code.data(), code.size(), name) != 0 || lua_pcall(L, 0, results, 0) != 0) {
    std::fprintf(stderr, "%s: %s\n", name, lua_tostring(L, -1));
    return false;
  }
  return true;
}

// A state with the FFI types and the addresses the chunks take.
lua_State* workload_state() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  run(L,
      "local ffi = require('ffi')\n"
      "ffi.cdef[[ typedef struct { int32_t w[256]; } workload_record;\n"
      "           typedef int32_t (*workload_routine)(int32_t, int32_t, int32_t, int32_t, int32_t); ]]",
      "ffi types");
  lua_pushlightuserdata(L, element_states());
  lua_setglobal(L, "workload_records");
  lua_pushlightuserdata(L, reinterpret_cast<void*>(&routines::friction_xz));
  lua_setglobal(L, "workload_friction_xz");
  lua_pushlightuserdata(L, reinterpret_cast<void*>(&routines::velocity_update));
  lua_setglobal(L, "workload_velocity_update");
  lua_pushlightuserdata(L, reinterpret_cast<void*>(&routines::distance));
  lua_setglobal(L, "workload_distance");
  lua_pushnumber(L, double(element_ref(0)));
  lua_setglobal(L, "workload_base_ref");
  return L;
}

}  // namespace

int main(int argc, char** argv) {
  if (!workload_engine_init()) return 1;

  g_shared = workload_state();
  if (!run(g_shared, workload_lua_chunk("luajit", 0), "chunk", 1)) return 1;
  lua_setglobal(g_shared, "workload_behave");
  if (!run(g_shared, workload_file("brain_pass_loop.lua"), "loop")) return 1;

  g_distinct = workload_state();
  run(g_distinct, "jit.opt.start('maxtrace=20000', 'maxmcode=131072')", "trace limits");
  for (int i = 0; i < kWorkElements; ++i) {
    if (!run(g_distinct, workload_lua_chunk("luajit", i), "chunk", 1)) return 1;
    g_chunks[i] = luaL_ref(g_distinct, LUA_REGISTRYINDEX);
  }

  register_pass_benchmark("luajit_ffi_shared", [] {}, [] {
    lua_getglobal(g_shared, "workload_tics");
    lua_pushinteger(g_shared, kWorkTics);
    lua_call(g_shared, 1, 0);
  });
  register_pass_benchmark("luajit_ffi_distinct", [] {}, [] {
    lua_State* L = g_distinct;
    for (int k = 0; k < kWorkTics; ++k)
      for (int i = 0; i < kWorkElements; ++i) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, g_chunks[i]);
        lua_pushinteger(L, i);
        lua_call(L, 1, 0);
      }
  });

  std::string chunks[kWorkElements];
  for (int i = 0; i < kWorkElements; ++i) chunks[i] = workload_lua_chunk("luajit", i);
  lua_State* loader = workload_state();
  // A chunk that does not load would be timed as a fast one: no result then.
  bool load_failed = false;
  register_unit_benchmark("luajit_loadstring_256", kWorkElements, [&chunks, loader, &load_failed] {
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
