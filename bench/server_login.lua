-- wrk script: cycles through the login request paths in the file named by
-- LOGIN_PATHS, one per line, so every request is a different user.
local paths = {}
for line in io.lines(os.getenv("LOGIN_PATHS")) do paths[#paths + 1] = line end
local i = 0
request = function()
  i = i % #paths + 1
  return wrk.format("GET", paths[i], { ["Connection"] = "keep-alive" })
end
