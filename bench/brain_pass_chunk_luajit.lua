-- The brain-pass workload as a LuaJIT chunk, copy COPY (SALT): each tic the
-- element bounces between walls at 10 metres on x, turns round at them on z,
-- chases its target element, slows down, moves, and counts the tics it
-- spends near the target; every 61 of them cost one point of health and a hop.
-- The records are FFI structs over the engine's runtime records; friction,
-- moving and distance are the engine's routines, called through the FFI.
local ffi = require("ffi")
local E = ffi.cast("workload_record*", workload_records)
local friction_xz = ffi.cast("workload_routine", workload_friction_xz)
local velocity_update = ffi.cast("workload_routine", workload_velocity_update)
local distance = ffi.cast("workload_routine", workload_distance)
local base = workload_base_ref
local WALL, NEAR = 5120000, 1536000
return function(i)
  local e = E[i].w
  local ti = (7 * i + 1) % 256
  local t = E[ti].w
  local ref = base + i * 1024
  -- x: move, and at a wall stop there and turn round
  local x = e[3] + e[9]
  if x > WALL then
    x = WALL
    e[9] = -e[9]
  elseif x < -WALL then
    x = -WALL
    e[9] = -e[9]
  end
  e[3] = x
  -- z: at a wall only turn round, keeping the old z
  local z = e[5] + e[11]
  if z > WALL or z < -WALL then
    e[11] = -e[11]
  else
    e[5] = z
  end
  -- chase the target on both axes
  if x < t[3] then e[9] = e[9] + 2 else e[9] = e[9] - 2 end
  if z < t[5] then e[11] = e[11] + 2 else e[11] = e[11] - 2 end
  friction_xz(ref, 500, 0, 0, 0)
  velocity_update(ref, 0, 0, 0, 0)
  -- near the target: count the tics
  if distance(ref, base + ti * 1024, 0, 0, 0) < NEAR then
    e[254] = 1
    e[253] = e[253] + 1
  else
    e[254] = 0
  end
  if e[253] > 60 then
    e[253] = 0
    e[252] = e[252] - 1
    e[10] = 40
  end
end
