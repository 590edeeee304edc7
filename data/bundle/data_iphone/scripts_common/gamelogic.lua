-- The sample game logic. It shows the frame loop running: physics is switched on at
-- start-up, every fixed physics step runs its hooks, and once a second of game time
-- the script reports what ran. The number of launches is kept in the saved settings.
-- The script runs in the host's table, so Lua's own functions are reached through _G.

local steps = 0
local frames = 0
local gameTime = 0
local reported = 0
local format = _G.string.format

local function report(text)
    _G.print("sample: " .. text)
end

function updateValues()
end

function onLoadLuaFileFail(note)
    report(note)
end

function createStartUpAssets()
    settings.launches = (settings.launches or 0) + 1
    report("launch " .. settings.launches .. " on " .. deviceModel .. " at " ..
           screenWidth .. "x" .. screenHeight .. ", " .. starTable.seconds ..
           " seconds a report")
    setPhysicsEnabled(true)
end

function gameResumed()
    report("resumed")
end

function gamePaused()
    report("paused after " .. frames .. " frames and " .. steps .. " physics steps")
end

function applyForcesAtPhysicsStep()
    steps = steps + 1
end

function removeBlocks()
end

function clearLuaForceFunctions()
end

function update(dt, rawDt)
    frames = frames + 1
    gameTime = gameTime + dt
    if gameTime - reported >= starTable.seconds then
        reported = reported + starTable.seconds
        report(format("%.0f s of game time: %d frames, %d physics steps",
                             gameTime, frames, steps))
    end
end

function draw()
end

-- The local player signs in to the game service at launch.
function enableGameCenter()
    report("signed in to the game service as " .. gameCenter.localPlayerAlias)
end

function disableGameCenter()
    report("signed out of the game service")
end

function hideLoadingInitGameCenter()
end
