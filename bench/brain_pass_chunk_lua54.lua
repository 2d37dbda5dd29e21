-- The brain-pass workload as a Lua 5.4 chunk, copy COPY (SALT): each tic the
-- element bounces between walls at 10 metres on x, turns round at them on z,
-- chases its target element, slows down, moves, and counts the tics it
-- spends near the target; every 61 of them cost one point of health and a hop.
-- The records are the engine's, read and written word by word through host
-- functions of the C API; friction, moving and distance are the engine's
-- routines behind host functions.
local get, set = get, set
local friction_xz, velocity_update, distance = friction_xz, velocity_update, distance
local WALL, NEAR = 5120000, 1536000
return function(i)
  local ti = (7 * i + 1) % 256
  -- x: move, and at a wall stop there and turn round
  local x = get(i, 3) + get(i, 9)
  if x > WALL then
    x = WALL
    set(i, 9, -get(i, 9))
  elseif x < -WALL then
    x = -WALL
    set(i, 9, -get(i, 9))
  end
  set(i, 3, x)
  -- z: at a wall only turn round, keeping the old z
  local z = get(i, 5) + get(i, 11)
  if z > WALL or z < -WALL then
    set(i, 11, -get(i, 11))
  else
    set(i, 5, z)
  end
  -- chase the target on both axes
  if x < get(ti, 3) then set(i, 9, get(i, 9) + 2) else set(i, 9, get(i, 9) - 2) end
  if z < get(ti, 5) then set(i, 11, get(i, 11) + 2) else set(i, 11, get(i, 11) - 2) end
  friction_xz(i, 500)
  velocity_update(i)
  -- near the target: count the tics
  if distance(i, ti) < NEAR then
    set(i, 254, 1)
    set(i, 253, get(i, 253) + 1)
  else
    set(i, 254, 0)
  end
  if get(i, 253) > 60 then
    set(i, 253, 0)
    set(i, 252, get(i, 252) - 1)
    set(i, 10, 40)
  end
end
