-- The sample game logic. It shows the frame loop running: physics is switched on at
-- start-up, every fixed physics step runs its hooks, and once a second of game time
-- the script reports what ran. The number of launches is kept in the saved settings.
-- At start-up it loads the sample resources through res: each frame draws a sheet
-- sprite, a composite sprite and the localized title, and the first frame plays the
-- start-up sound.
-- The script runs in the host's table, so Lua's own functions are reached through _G.

local steps = 0
local frames = 0
local gameTime = 0
local reported = 0
local format = _G.string.format
local startUpSoundPending = false
local firstFrame = true

-- Where the frame's pictures stand: the sprite's and the composite's top-left corners,
-- and the title's top-right corner.
local blockX, blockY = 100, 100
local flagX, flagY = 200, 100
local titleRight, titleTop = 600, 300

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

    res.createSpriteSheet("images/sample_sheet.dat")
    res.createCompoSpriteSet("images/sample_composites.dat")
    res.createBitmapFont("fonts/sample_font.dat")
    res.useFont("sample_font")
    res.createTextGroupSet("localization/TEXTS_BASIC.dat")
    res.createAudioOutput(2, 16, 44100)
    res.createAudio("audio/startup.wav", "startup", false)
    res.createAudio("audio/wood_rolling.wav", "wood_rolling")
    res.createAudio("audio/rock_rolling.wav", "rock_rolling")
    res.createAudio("audio/light_rolling.wav", "light_rolling")
    startUpSoundPending = true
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
    if firstFrame then
        firstFrame = false
        local title = res.getString("TEXTS_BASIC", "TITLE")
        report(format("title \"%s\" in %s, %d pixels wide, right edge at %d, top at %d",
                      title, res.getLocale(), res.getStringWidth(title), titleRight, titleTop))
        report(format("block at %d,%d; flag at %d,%d", blockX, blockY, flagX, flagY))
    end
    if startUpSoundPending then
        startUpSoundPending = false
        local id = res.playAudio("startup", 1, false, 1)
        report("start-up sound " .. (id >= 0 and "playing" or "not playing"))
    end
    frames = frames + 1
    gameTime = gameTime + dt
    if gameTime - reported >= starTable.seconds then
        reported = reported + starTable.seconds
        report(format("%.0f s of game time: %d frames, %d physics steps",
                             gameTime, frames, steps))
    end
end

function draw()
    -- The backdrop reaches past the screen, so its blended edges stay out of sight.
    res.drawSprite("panel", -256, -256, "TOP", "LEFT", screenWidth + 512, screenHeight + 512)
    res.drawSprite("red_block", blockX, blockY, "TOP", "LEFT")
    res.drawSprite("flag", flagX, flagY, "TOP", "LEFT")
    res.drawString("TEXTS_BASIC", "TITLE", titleRight, titleTop, "TOP", "RIGHT")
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
