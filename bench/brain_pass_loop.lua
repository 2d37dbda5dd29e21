-- The element loop of the shared Lua peers: every tic, every element in
-- index order runs the one behaviour chunk.
local behave = workload_behave
function workload_tics(n)
  for _ = 1, n do
    for i = 0, 255 do behave(i) end
  end
end
