-- Tumbleworks, the sample game: heavy striped rubber balls launched from a spring
-- launcher at towers of wood, stone and glass that guard the glimmers, small lamp-like
-- creatures. A level is won when every glimmer is out, and lost when the balls run out
-- first.
--
-- The script runs in the host's table, so Lua's own functions are reached through _G.
-- Its decisions follow the frames and the fixed physics steps only, never the clock, so
-- a recorded input plays the same game every time.

local G = _G
local format, sqrt, min = G.string.format, G.math.sqrt, G.math.min
local pairs, ipairs, next, sort, tostring = G.pairs, G.ipairs, G.next, G.table.sort, G.tostring
local sin, pi = G.math.sin, G.math.pi

-- Pixels a metre, as the scene draws the world before the camera's scale.
local PX = 20
-- The reference screen the layout is made for; other screens scale it.
local REF_W, REF_H = 1024, 768
-- The ground's top is the world's y = 0; the camera shows it this far down the
-- reference screen (in world pixels above the ground at the top edge).
local CAMERA_TOP = -660
local LEVEL_COUNT = 3
local TEXTS = "TEXTS_TW"
-- Launching: the farthest pull from the cup (metres), the launch speed a metre of pull
-- gives, and how near the cup (reference pixels) a drag has to start.
local MAX_PULL = 4.5
local POWER = 6.0
local GRAB_RADIUS = 90
-- A flight ends when the ball has been slow this long, or after this many seconds.
local REST_SPEED, REST_TIME, FLIGHT_TIME = 0.6, 1.0, 9.0
-- Then the world settles; after this long the next ball comes anyway.
local SETTLE_TIME = 5.0
-- Bonus for each ball left when a level is won.
local BALL_BONUS = 10000

-- Tables the host reads.
deadBlocks = {}
scoreTable = {blocks = {score = 0}}
worldAttributes = {
    scoreDamageMultiplier = 10,
    defaultGravityForceMultiplier = 4,
    simulationIterations = 75,
    simulationTimeStepMultiplier = 1,
    simulationStorePointsSampler = 2,
    simulationAimSpawnTime = 0.12,
    simulationAimSpeed = 10,
}
-- The background layers' camera: it sways slowly on the title menu and stands still
-- within a level, as the game's camera does.
screen = {x = 0, y = 0}
local SWAY, SWAY_PERIOD = 120, 24

-- The theme: a meadow with far and near hills, drifting clouds and a windmill. The hills
-- repeat across the screen with their foot (their pivot) on the ground's top, GROUND_TOP
-- pixels down the reference screen; the ground tiles hang below it.
local GROUND_TOP = 660
themes = {
    meadow = {
        skyColor = {r = 120, g = 170, b = 220},
        groundColor = {r = 92, g = 64, b = 40},
        -- The far hills follow the background camera (the screen table) less than the near
        -- ones, so they seem farther away; their size does not change with it. applyTheme
        -- sets their offsetY from the pictures' heights.
        bgLayers = {
            {sprite = "sky_far_hills", offsetX = 512, zDistance = 0.3, scaleSpeed = 0},
            {sprite = "near_hills", offsetX = 512, zDistance = 0.8, scaleSpeed = 0},
        },
        -- Name, sprite, parallax speed, scale, automatic scroll.
        fgLayers = {
            {"ground", "ground_tile", 1, 1, 0},
        },
    },
}

-- The theme sprites of the far hills' layer, in metres from the layer's placement: a
-- sprite at (x, y) shows at (20 x - 512, 20 y + 660) on the reference screen. Clouds
-- drift to the right and come back from the left; the windmill turns on the near hills.
local clouds = {
    {"cloud_1", "cloud_a", 34, -23.5, 0.5},
    {"cloud_2", "cloud_b", 52, -21, 0.35},
    {"cloud_3", "cloud_c", 66, -24.5, 0.6},
    {"cloud_4", "cloud_b", 12, -22.5, 0.45},
}
-- How far the clouds drift before they wrap, in the theme's camera limits.
local CLOUD_LIMITS = 169

local function applyTheme()
    -- A layer's pivot lands offsetY plus half the picture's height down the screen.
    for _, layer in ipairs(themes.meadow.bgLayers) do
        local _, h = res.getSpriteBounds(layer.sprite)
        layer.offsetY = GROUND_TOP - h / 2
    end
    setTheme("meadow")
    setCameraLimits(CLOUD_LIMITS)
    for _, c in ipairs(clouds) do
        createThemeSprite(c[1], c[2], c[3], c[4], 1, 1, 0, 0, 0, false, c[5], 0)
    end
    createThemeAnimation({name = "windmill", spriteName = "windmill_0", layer = 1, x = 48,
                          y = -6.6, scaleX = 1, scaleY = 1, angle = 0, velX = 0, velY = 0,
                          scaleSpeed = 0, animDelay = 0.12, isAnimation = true, bLoop = true,
                          animation = {"windmill_0", "windmill_1", "windmill_2", "windmill_3"}})
end

local log

-- Settings and high scores (saved tables of the app-data folder).
local function prepareSaves()
    settings.root = settings.root or {}
    if settings.soundOn == nil then settings.soundOn = true end
    settings.root.audioEnabled = true
    if G.type(settings.locale) ~= "string" then settings.locale = "en_EN" end
    settings.launches = (settings.launches or 0) + 1
    highscores.levels = highscores.levels or {}
end

-- Resources --------------------------------------------------------------------------

-- The sprites the game draws by their names in the block sheet, and what stands in for
-- each while a sheet is missing.
local art = {}
local fallbackSprites = {
    wood = "red_block", stone = "panel", glass = "blue_square", glimmer = "green_bar",
    ball = "blue_square", trail = "blue_square", aim = "blue_square",
    particle = "red_block",
}

local function hasSprite(name)
    local w = res.getSpriteBounds(name)
    return w > 0
end

local function spriteOr(name, fallback)
    if hasSprite(name) then return name end
    return fallback
end

local sounds = {"launch", "stretch", "wood_hit", "wood_break", "stone_hit", "stone_break",
                "glass_hit", "glass_break", "glimmer_hit", "glimmer_pop", "win", "lose",
                "click", "score_tick"}
local haveSound = {}

local function loadResources()
    res.createSpriteSheet("images/sample_sheet.dat")
    for _, sheet in ipairs({"images/tw_blocks.dat", "images/tw_theme.dat", "images/tw_ui.dat"}) do
        if checkForLuaFile(sheet) then res.createSpriteSheet(sheet) end
    end
    if checkForLuaFile("fonts/tw_font.dat") then
        res.createBitmapFont("fonts/tw_font.dat")
        art.font = "tw_font"
    else
        res.createBitmapFont("fonts/sample_font.dat")
        art.font = "sample_font"
    end
    if checkForLuaFile("fonts/tw_small.dat") then
        res.createBitmapFont("fonts/tw_small.dat")
        art.smallFont = "tw_small"
    else
        art.smallFont = art.font
    end
    res.useFont(art.font)
    res.createTextGroupSet("localization/" .. TEXTS .. ".dat")
    res.createAudioOutput(2, 16, 44100)
    for _, name in ipairs(sounds) do
        local file = "audio/" .. name .. ".wav"
        if checkForLuaFile(file) then
            res.createAudio(file, name, false)
            haveSound[name] = true
        end
    end
    if checkForLuaFile("audio/music_meadow.wav") then
        res.createAudio("audio/music_meadow.wav", "music_meadow", true)
        haveSound.music_meadow = true
    end
    res.createAudio("audio/wood_rolling.wav", "wood_rolling")
    res.createAudio("audio/rock_rolling.wav", "rock_rolling")
    res.createAudio("audio/light_rolling.wav", "light_rolling")

    art.blocks = hasSprite("wood_square_0")
    art.ball = spriteOr("ball", fallbackSprites.ball)
    art.launcherBack = spriteOr("launcher_back", nil)
    art.launcherFront = spriteOr("launcher_front", nil)
    art.trail = spriteOr("trail_dot", fallbackSprites.trail)
    art.aim = spriteOr("aim_dot", fallbackSprites.aim)
    art.ui = hasSprite("button")
    art.logo = hasSprite("title_logo")
end

-- The sprite of a block definition at a damage stage (0 intact, 1 cracked, 2 broken).
local function blockSprite(def, stage)
    if def.target then
        local name = def.sprite .. (stage > 0 and "_hurt" or "_idle")
        if hasSprite(name) then return name end
        return fallbackSprites.glimmer
    end
    local name = def.sprite .. "_" .. stage
    if hasSprite(name) then return name end
    return fallbackSprites[def.material] or fallbackSprites.particle
end

local function play(name, volume, track)
    if settings.soundOn and haveSound[name] then
        res.playAudio(name, volume or 1, false, track or 4)
    end
end

-- Starts the meadow's tune unless it plays or the sound is off; whether it plays now.
local function startMusic()
    if settings.soundOn and haveSound.music_meadow and not res.isAudioPlaying("music_meadow") then
        return res.playAudio("music_meadow", 0.5, true, 0) >= 0
    end
    return res.isAudioPlaying("music_meadow")
end

local function stopMusic()
    res.stopAudio("music_meadow")
end

-- Particles: a burst of each kind where something breaks, by the material.
local function prepareParticles()
    local function sprite(name) return spriteOr(name, fallbackSprites.particle) end
    local function system(spriteName, speed, life, scale, gravity)
        return {sprites = {sprite(spriteName)}, minVel = speed * 0.3, maxVel = speed,
                minAngleEmitter = 0, maxAngleEmitter = 360, minAngle = 0, maxAngle = 360,
                minAngleVel = -6, maxAngleVel = 6, minScaleBegin = scale * 0.8,
                maxScaleBegin = scale * 1.2, minScaleEnd = 0.1, maxScaleEnd = 0.3,
                lifeTime = life, gravityX = 0, gravityY = gravity}
    end
    particleTable = {particles = {
        dust = system("dust", 90, 0.9, 1.0, -20),
        splinter = system("splinter", 260, 0.8, 1.0, 500),
        chip = system("chip", 220, 0.8, 1.0, 500),
        shard = system("shard", 300, 0.7, 1.0, 600),
        sparkle = system("sparkle", 160, 1.2, 1.2, -40),
        puff = system("puff", 60, 0.8, 1.4, -30),
    }}
end

local breakParticles = {wood = "splinter", stone = "chip", glass = "shard", glimmer = "sparkle"}

-- Texts ------------------------------------------------------------------------------

local function text(id)
    return res.getString(TEXTS, id)
end

local function applyLocale()
    res.loadLocale(TEXTS, settings.locale)
    res.useLocale(settings.locale)
end

-- Camera and placement ----------------------------------------------------------------

-- The world scale that fits the reference screen's height, and the camera's top-left
-- corner in world pixels.
local ws, camX, camY = 1, 0, CAMERA_TOP
-- The layout's scale and the reference screen's width at it.
local ui, uiWidth = 1, REF_W

local function placeCamera()
    ws = screenHeight / REF_H
    ui = ws
    uiWidth = screenWidth / ui
    camX = -(uiWidth - REF_W) / 2
    camY = CAMERA_TOP
    setWorldScale(ws)
    setTopLeft(camX, camY)
end

local function screenToWorld(x, y)
    return (x / ws + camX) / PX, (y / ws + camY) / PX
end

local function worldToScreen(x, y)
    return (x * PX - camX) * ws, (y * PX - camY) * ws
end

-- Levels ------------------------------------------------------------------------------

local level = nil      -- the number of the level being played, nil on the menu
local loaded = nil     -- its table, as loadLevel published it
local mode = "menu"    -- menu, play, won or lost
local phase = "aim"    -- within play: aim, flight or settle
local live = {}        -- names of the level's blocks and glimmers still in the world
local targetsLeft = 0
local destroyed = 0
local ballsLeft = 0
local shot = 0
local ball = nil       -- the name of the ball in the launcher or in flight
local cupX, cupY = 0, 0
local phaseTime = 0
local restTime = 0
local resultStars = 0
local newBest = false
local frame = 0
local menuTime = 0
-- The launcher's pull: from the cup to the ball being aimed, in metres.
local pullX, pullY = 0, 0

local function defOf(name)
    local entry = objects.world[name]
    return entry and blockTable.blocks[entry.definition]
end

local function sortedKeys(t)
    local keys = {}
    for k in pairs(t) do keys[#keys + 1] = k end
    sort(keys)
    return keys
end

-- Builds one object of the level's world from its entry.
local function buildObject(name, entry)
    local def = blockTable.blocks[entry.definition]
    if not def then
        log(format("level object %s names the unknown block %s", name, tostring(entry.definition)))
        return
    end
    local sprite = blockSprite(def, 0)
    local sw, sh = res.getSpriteBounds(sprite)
    if def.shape == "circle" then
        createCircle(name, sprite, entry.x, entry.y, def.radius, def.density, def.friction,
                     def.restitution, true, false, 20)
        setScale(name, def.radius * 2 * PX / sw, def.radius * 2 * PX / sh)
    else
        createBox(name, sprite, entry.x, entry.y, def.width, def.height, def.density, def.friction,
                  def.restitution, true, false, 10)
        setScale(name, def.width * PX / sw, def.height * PX / sh)
    end
    if entry.angle and entry.angle ~= 0 then setRotation(name, entry.angle) end
    local t = objects.world[name]
    t.definition = def.definition
    t.material = def.material
    t.strength = def.strength
    t.defence = def.defence
    t.stage = 0
    live[name] = true
    if def.target then targetsLeft = targetsLeft + 1 end
end

-- The ball waiting in the launcher, or nil when none is left.
local function loadBall()
    if ballsLeft <= 0 then
        ball = nil
        return
    end
    shot = shot + 1
    ball = "ball" .. shot
    pullX, pullY = 0, 0
    local def = blockTable.blocks.BALL
    createCircle(ball, art.ball, cupX, cupY, def.radius, def.density, def.friction,
                 def.restitution, true, true, 30)
    local sw, sh = res.getSpriteBounds(art.ball)
    setScale(ball, def.radius * 2 * PX / sw, def.radius * 2 * PX / sh)
    local t = objects.world[ball]
    t.definition = "BALL"
    t.material = def.material
    t.damageFactors = "ball"
    phase = "aim"
    phaseTime = 0
end

local function startLevel(number)
    level = number
    screen.x = 0
    mode = "play"
    deadBlocks = {}
    objects.world = {}
    objects.joints = {}
    objects.currentTimeStep = 1 / 30
    live = {}
    targetsLeft, destroyed, shot = 0, 0, 0
    scoreTable.blocks.score = 0
    loadLevel("levels/level" .. number)
    loaded = loadedObjects
    ballsLeft = loaded.balls or 3
    cupX, cupY = loaded.launcher.x, loaded.launcher.y
    setLevelLimits(-12, -60, 64, 20)
    setWorldGravity(0, 15)
    createBox("ground", "", 25.6, 5, 400, 10, 0, 0.9, 0.05, true, false, 0)
    objects.world.ground.definition = "GROUND"
    for _, name in ipairs(sortedKeys(loaded.world)) do buildObject(name, loaded.world[name]) end
    -- The preview's body: the ball's twin, which the trajectory preview flies alone.
    local def = blockTable.blocks.BALL
    createCircle("ShotSimulation", "", cupX, cupY, def.radius, def.density, 0, 0, false, false, 0)
    setVisible("ShotSimulation", false)
    setObjectParameter("ShotSimulation", 16, 1)
    setObjectParameter("ShotSimulation", 12, 1)
    setAimingAidSprite(art.aim)
    enableAimingAid(false)
    applyTheme()
    loadBall()
    log(format("level %d started: %d blocks and glimmers, %d glimmers, %d balls", number,
               #sortedKeys(live), targetsLeft, ballsLeft))
end

local function toMenu()
    if level then
        loadLevel("levels/empty")
        objects.world = {}
    end
    level = nil
    loaded = nil
    mode = "menu"
    ball = nil
    enableAimingAid(false)
end

local function stars()
    if mode ~= "won" then return 0 end
    local score = scoreTable.blocks.score
    local limits = loaded.stars or {}
    local n = 1
    if limits[2] and score >= limits[2] then n = 2 end
    if limits[3] and score >= limits[3] then n = 3 end
    return n
end

local function finishLevel(won)
    mode = won and "won" or "lost"
    enableAimingAid(false)
    clearAimingAid(1)
    local score = scoreTable.blocks.score
    if won then
        score = score + ballsLeft * BALL_BONUS
        scoreTable.blocks.score = score
        play("win", 1)
    else
        play("lose", 1)
    end
    resultStars = stars()
    local record = highscores.levels[level] or {best = 0, stars = 0}
    newBest = won and score > record.best
    if newBest then record.best = score end
    if resultStars > record.stars then record.stars = resultStars end
    highscores.levels[level] = record
    storePersistentData()
    log(format("level %d %s: score %d, destroyed blocks %d, balls left %d, stars %d", level,
               won and "won" or "lost", score, destroyed, ballsLeft, resultStars))
end

-- Something of the level is gone: broken, or fallen out of the level.
local function takeOut(name, broken)
    local def = defOf(name)
    local t = objects.world[name]
    local x, y = t.x * PX, t.y * PX
    removeObject(name)
    objects.world[name] = nil
    live[name] = nil
    if not def then return end
    destroyed = destroyed + 1
    scoreTable.blocks.score = scoreTable.blocks.score + def.score
    particles.addParticles(breakParticles[def.material] or "dust", 12, x, y, 40, 40, 0)
    particles.addParticles("dust", 6, x, y, 50, 50, 0)
    if def.target then
        targetsLeft = targetsLeft - 1
        play("glimmer_pop", 1)
    else
        play(def.material .. "_break", 0.8)
    end
    log(format("%s %s (%s), score %d, %d glimmers left", name, broken and "broke" or "fell out",
               def.definition, scoreTable.blocks.score, targetsLeft))
end

-- A hit block shows its damage.
local function showDamage(name)
    local t = objects.world[name]
    local def = defOf(name)
    if not t or not def or not def.strength then return end
    local left = t.strength / def.strength
    local stage = left < 0.34 and 2 or (left < 0.67 and 1 or 0)
    if def.target and left < 1 then stage = 1 end
    if stage ~= t.stage then
        t.stage = stage
        setSprite(name, blockSprite(def, stage))
    end
end

-- Aiming and launching -----------------------------------------------------------------

local aiming = false

local function aimAt(x, y)
    local wx, wy = screenToWorld(x, y)
    local dx, dy = wx - cupX, wy - cupY
    local d = sqrt(dx * dx + dy * dy)
    if d > MAX_PULL then
        dx, dy = dx * MAX_PULL / d, dy * MAX_PULL / d
    end
    pullX, pullY = dx, dy
    setPosition(ball, cupX + dx, cupY + dy)
    setPosition("ShotSimulation", cupX + dx, cupY + dy)
    setVelocity("ShotSimulation", -dx * POWER, -dy * POWER)
    ClearSimulationTrajectory()
    updateShotTrajectoryTable()
end

local function launch()
    aiming = false
    enableAimingAid(false)
    clearAimingAid(1)
    local vx, vy = -pullX * POWER, -pullY * POWER
    if vx * vx + vy * vy < 4 then
        setPosition(ball, cupX, cupY)
        return
    end
    ballsLeft = ballsLeft - 1
    setActive(ball, true)
    setVelocity(ball, vx, vy)
    setVelocity("ShotSimulation", 0, 0)
    startNewTrajectory()
    setNormalTrailSprite(art.trail)
    setSpecialTrailSprite(spriteOr("puff", art.trail))
    phase = "flight"
    phaseTime = 0
    restTime = 0
    play("launch", 1)
    log(format("shot %d launched at %.2f, %.2f m/s", shot, vx, vy))
end

-- Menu and buttons ----------------------------------------------------------------------

-- A button: its rectangle in layout pixels, its text and what it does.
local buttons = {}

local function button(id, x, y, w, h, label, action, icon)
    buttons[#buttons + 1] = {id = id, x = x, y = y, w = w, h = h, label = label, action = action,
                             icon = icon}
end

local function toggleSound()
    settings.soundOn = not settings.soundOn
    if settings.soundOn then startMusic() else stopMusic() end
end

local function toggleLocale()
    settings.locale = settings.locale == "de_DE" and "en_EN" or "de_DE"
    applyLocale()
end

local function restart()
    if level then startLevel(level) end
end

local function nextLevel()
    if level and level < LEVEL_COUNT then startLevel(level + 1) else toMenu() end
end

-- The buttons of the screen in front, in layout pixels.
local function layoutButtons()
    buttons = {}
    local cx = REF_W / 2
    if mode == "menu" then
        for i = 1, LEVEL_COUNT do
            button("level" .. i, cx - 330 + (i - 1) * 230, 330, 200, 150, nil, function() startLevel(i) end)
        end
        button("sound", cx - 230, 560, 220, 64, settings.soundOn and "SOUND_ON" or "SOUND_OFF",
               toggleSound)
        button("language", cx + 10, 560, 220, 64, "LANGUAGE", toggleLocale)
    elseif mode == "play" then
        button("restart", uiWidth - 122 + (REF_W - uiWidth) / 2, 12, 52, 52, "RESTART_SHORT",
               restart, "icon_restart")
        button("menu", uiWidth - 64 + (REF_W - uiWidth) / 2, 12, 52, 52, "MENU_SHORT", toMenu,
               "icon_menu")
    else
        button("menu", cx - 345, 470, 220, 64, "MENU", toMenu)
        button("restart", cx - 110, 470, 220, 64, "RESTART", restart)
        if mode == "won" and level < LEVEL_COUNT then
            button("next", cx + 125, 470, 220, 64, "NEXT", nextLevel)
        end
    end
end

local function buttonAt(x, y)
    local lx, ly = x / ui + (REF_W - uiWidth) / 2, y / ui
    for _, b in ipairs(buttons) do
        if lx >= b.x and lx < b.x + b.w and ly >= b.y and ly < b.y + b.h then return b end
    end
    return nil
end

-- Input ---------------------------------------------------------------------------------

local touchDown = false
local touchX, touchY = 0, 0
local pressed = nil

local function onTouchDown(x, y)
    pressed = buttonAt(x, y)
    if pressed then return end
    if mode == "play" and phase == "aim" and ball then
        local bx, by = worldToScreen(cupX, cupY)
        local dx, dy = (x - bx) / ui, (y - by) / ui
        if dx * dx + dy * dy <= GRAB_RADIUS * GRAB_RADIUS then
            aiming = true
            enableAimingAid(true)
            play("stretch", 0.7)
            aimAt(x, y)
        end
    end
end

local function onTouchMove(x, y)
    if aiming then aimAt(x, y) end
end

local function onTouchUp(x, y)
    if aiming then
        aimAt(x, y)
        launch()
        return
    end
    local b = buttonAt(x, y)
    if b and pressed and b.id == pressed.id then
        play("click", 0.8)
        log("button " .. b.id)
        b.action()
    end
    pressed = nil
end

local function readTouches()
    local id, t = next(touches)
    if touchcount > 0 and t then
        if not touchDown then
            touchDown = true
            touchX, touchY = t.x, t.y
            onTouchDown(t.x, t.y)
        elseif t.x ~= touchX or t.y ~= touchY then
            touchX, touchY = t.x, t.y
            onTouchMove(t.x, t.y)
        end
    elseif touchDown then
        touchDown = false
        onTouchUp(touchX, touchY)
    end
end

-- The keys the host publishes besides the pointer's button: back goes to the menu, menu
-- restarts the level (or starts the first one from the title menu).
local function readKeys()
    if keyPressed.KEY_BACK then
        if mode ~= "menu" then toMenu() end
    elseif keyPressed.KEY_MENU then
        if level then restart() else startLevel(1) end
    end
end

-- The frame ------------------------------------------------------------------------------

function updateValues()
end

function onLoadLuaFileFail(note)
    log(note)
end

log = function(line)
    G.print("tumbleworks: " .. line)
end

function createStartUpAssets()
    prepareSaves()
    loadResources()
    prepareParticles()
    loadLuaFile(scriptPath .. "/blocks_tumbleworks.lua", "blocks", true, true)
    -- How a ball's hit counts against each material, and how much of its speed it keeps
    -- when it breaks through.
    blockTable.damageFactors = {
        ball = {damageMultiplier = {wood = 1.0, stone = 0.7, glass = 1.6, glimmer = 1.5},
                velocityMultiplier = {wood = 0.8, stone = 0.5, glass = 0.95, glimmer = 0.9}},
    }
    setPhysicsEnabled(true)
    -- The aiming stream and the theme sprites place metres at this many pixels.
    setPhysicsSimulationScale(PX)
    setWorldGravity(0, 15)
    applyTheme()
    local best = {}
    for i = 1, LEVEL_COUNT do
        local record = highscores.levels[i]
        best[i] = format("%d", record and record.best or 0)
    end
    log(format("launch %d on %s at %dx%d, sound %s, locale %s, best scores %s",
               settings.launches, deviceModel, screenWidth, screenHeight,
               settings.soundOn and "on" or "off", settings.locale, G.table.concat(best, " ")))
end

function gameResumed()
    log("resumed")
end

function gamePaused()
    log("paused after " .. frame .. " frames")
end

function applyForcesAtPhysicsStep()
end

function removeBlocks()
    if next(deadBlocks) == nil then return end
    for _, name in ipairs(sortedKeys(deadBlocks)) do
        deadBlocks[name] = nil
        if live[name] then takeOut(name, true) end
    end
end

function clearLuaForceFunctions()
end

-- The contacts: sounds, damage shown, a puff of dust on a hard hit.
function projectileCollision(p, o, impact, damage)
    if impact < 1 then return end
    local def = defOf(o)
    if def then
        play(def.material .. "_hit", min(1, impact / 20), 5)
        showDamage(o)
    end
    local t = objects.world[p]
    if t and impact > 4 then particles.addParticles("dust", 4, t.x * PX, t.y * PX, 30, 30, 0) end
end

function blockCollision(a, b, impact, brokeThrough, unused, damage)
    if impact < 2 then return end
    local def = defOf(a) or defOf(b)
    if def then play(def.material .. "_hit", min(1, impact / 30), 5) end
    showDamage(a)
    showDamage(b)
end

function enterCollision(a, b)
end

function exitCollision(a, b)
end

-- The glimmers blink now and then, each at its own time, while they are unhurt.
local BLINK_PERIOD, BLINK_FRAMES = 200, 9

local function blinkGlimmers()
    local n = 0
    for _, name in ipairs(sortedKeys(live)) do
        local def = defOf(name)
        local t = objects.world[name]
        if def and def.target and t.stage == 0 then
            n = n + 1
            local blinking = (frame + n * 71) % BLINK_PERIOD < BLINK_FRAMES
            if blinking ~= (t.blinking or false) then
                t.blinking = blinking
                local sprite = def.sprite .. (blinking and "_blink" or "_idle")
                if hasSprite(sprite) then setSprite(name, sprite) end
            end
        end
    end
end

local function updatePlay(dt)
    -- Whatever fell out of the level is out of the game.
    for _, name in ipairs(sortedKeys(live)) do
        local t = objects.world[name]
        if t and t.frozen then takeOut(name, false) end
    end
    phaseTime = phaseTime + dt
    if phase == "flight" then
        local t = objects.world[ball]
        local gone = not t or t.frozen
        if not gone then
            if frame % 2 == 0 then addToTrajectory(0, t.x * PX, t.y * PX) end
            if (t.velocity or 0) < REST_SPEED then restTime = restTime + dt else restTime = 0 end
        end
        if gone or restTime >= REST_TIME or phaseTime >= FLIGHT_TIME then
            if t then
                addPuffToTrajectory(0, t.x * PX, t.y * PX)
                particles.addParticles("puff", 5, t.x * PX, t.y * PX, 30, 30, 0)
                removeObject(ball)
                objects.world[ball] = nil
            end
            ball = nil
            phase = "settle"
            phaseTime = 0
        end
    elseif phase == "settle" then
        if targetsLeft == 0 and phaseTime >= 1.0 then
            finishLevel(true)
        elseif not hasMovingObjects or phaseTime >= SETTLE_TIME then
            if targetsLeft == 0 then
                finishLevel(true)
            elseif ballsLeft > 0 then
                loadBall()
            else
                finishLevel(false)
            end
        end
    end
end

local firstFrame = true

function update(dt, rawDt)
    frame = frame + 1
    if firstFrame then
        firstFrame = false
        placeCamera()
        applyLocale()
        log(format("title \"%s\" in %s, music %s", text("TITLE"), res.getLocale(),
                   startMusic() and "playing" or "off"))
    end
    readKeys()
    readTouches()
    if level then blinkGlimmers() end
    if mode == "play" then
        updatePlay(dt)
    elseif mode == "menu" then
        menuTime = menuTime + dt
        screen.x = SWAY * sin(2 * pi * menuTime / SWAY_PERIOD)
    end
    layoutButtons()
end

-- Drawing --------------------------------------------------------------------------------

local function uiState()
    setRenderState(0, 0, ui, ui, 0, 0, 0, 1)
end

-- Layout x of the reference screen's left edge on a wider or narrower screen.
local function lx(x)
    return x - (REF_W - uiWidth) / 2
end

-- A text of the group by its id, or a number or a text made here: a text id the group
-- does not hold draws as itself.
local function drawText(s, x, y, h, v, font)
    res.useFont(font or art.font)
    res.drawString(TEXTS, s, lx(x), y, v or "TOP", h or "HCENTER")
end

local function panel(x, y, w, h, alpha)
    if art.ui then
        drawBoxNative({topLeft = "box_topLeft", topMiddle = "box_top", topRight = "box_topRight",
                       left = "box_left", center = "box_centre", right = "box_right",
                       bottomLeft = "box_bottomLeft", bottomMiddle = "box_bottom",
                       bottomRight = "box_bottomRight"}, lx(x), y, w, h, "LEFT", "TOP")
    else
        drawRect(0.1, 0.12, 0.2, alpha or 0.75, lx(x) * ui, y * ui, (lx(x) + w) * ui, (y + h) * ui,
                 false)
        uiState()
    end
end

local function drawButton(b)
    if art.ui and b.icon then
        res.drawSprite(b.icon, lx(b.x + b.w / 2), b.y + b.h / 2, "VCENTER", "HCENTER")
        return
    end
    if art.ui and b.w >= 200 and b.h == 64 then
        res.drawSprite((pressed and touchDown and b.id == pressed.id) and "button_pressed" or "button", lx(b.x), b.y, "TOP", "LEFT",
                       b.w, b.h)
    else
        panel(b.x, b.y, b.w, b.h, 0.8)
    end
    if b.label then
        drawText(b.label, b.x + b.w / 2, b.y + b.h / 2, "HCENTER", "VCENTER", art.smallFont)
    end
end

local function drawStars(n, x, y)
    for i = 1, 3 do
        local sx = x + (i - 2) * 48
        if art.ui then
            res.drawSprite(i <= n and "star_full" or "star_empty", lx(sx), y, "VCENTER", "HCENTER")
        else
            drawText(i <= n and "*" or "-", sx, y, "HCENTER", "VCENTER")
        end
    end
end

-- The sky and the hills behind everything; on the title menu the ground too, which a
-- level draws among its objects.
local function drawBackdrop()
    drawBackgroundNative(-1)
    if not level then drawForegroundNative() end
end

local function drawLauncher(front)
    local name = front and art.launcherFront or art.launcherBack
    setRenderState(-camX, -camY, ws, ws, 0, 0, 0, 1)
    if name then
        res.drawSprite(name, cupX * PX, cupY * PX)
    elseif not front then
        drawRect(0.36, 0.25, 0.16, 1, (cupX * PX - 6 - camX) * ws, (cupY * PX - camY) * ws,
                 (cupX * PX + 6 - camX) * ws, (0 - camY) * ws, false)
    end
    if front and ball and phase == "aim" then
        -- The spring from the cup's rim to the ball.
        local x0, y0 = worldToScreen(cupX, cupY)
        local x1, y1 = worldToScreen(cupX + pullX, cupY + pullY)
        setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
        drawLine2D(x0, y0, x1, y1, 6 * ws, 70, 50, 30, 255)
    end
end

local function drawHud()
    uiState()
    drawText("SCORE", 24, 14, "LEFT")
    drawText(format("%d", scoreTable.blocks.score), 24, 54, "LEFT")
    drawText("LEVEL", REF_W / 2, 14, "HCENTER")
    drawText(format("%d", level), REF_W / 2, 54, "HCENTER")
    drawText("BALLS", 240, 14, "LEFT")
    drawText(format("%d", ballsLeft), 240, 54, "LEFT")
    if shot == 1 and phase == "aim" then
        drawText("HINT", REF_W / 2, 120, "HCENTER", "TOP", art.smallFont)
    end
end

local function drawMenu()
    uiState()
    if art.logo then
        res.drawSprite("title_logo", lx(REF_W / 2), 150, "VCENTER", "HCENTER")
    else
        drawText("TITLE", REF_W / 2, 120, "HCENTER", "VCENTER")
    end
    -- On a panel of its own, so that a white cloud drifting behind it cannot hide it.
    res.useFont(art.smallFont)
    local subtitleW = res.getStringWidth(text("SUBTITLE")) + 48
    panel(REF_W / 2 - subtitleW / 2, 218, subtitleW, 44, 0.8)
    drawText("SUBTITLE", REF_W / 2, 240, "HCENTER", "VCENTER", art.smallFont)
    for i = 1, LEVEL_COUNT do
        local b = buttons[i]
        if b then
            drawButton(b)
            local record = highscores.levels[i]
            drawText("LEVEL", b.x + b.w / 2, b.y + 14, "HCENTER", "TOP", art.smallFont)
            drawText(format("%d", i), b.x + b.w / 2, b.y + 44, "HCENTER", "TOP")
            drawStars(record and record.stars or 0, b.x + b.w / 2, b.y + 100)
            if record and record.best > 0 then
                drawText(format("%d", record.best), b.x + b.w / 2, b.y + 124, "HCENTER", "TOP",
                         art.smallFont)
            end
        end
    end
    for i = LEVEL_COUNT + 1, #buttons do drawButton(buttons[i]) end
    drawText("KEYS", REF_W / 2, 680, "HCENTER", "TOP", art.smallFont)
end

local function drawResult()
    uiState()
    panel(REF_W / 2 - 370, 200, 740, 360, 0.8)
    drawText(mode == "won" and "WON" or "LOST", REF_W / 2, 230, "HCENTER", "TOP")
    drawText("SCORE", REF_W / 2 - 20, 300, "RIGHT", "TOP")
    drawText(format("%d", scoreTable.blocks.score), REF_W / 2 + 20, 300, "LEFT", "TOP")
    if newBest then drawText("NEW_BEST", REF_W / 2, 345, "HCENTER", "TOP", art.smallFont) end
    drawStars(resultStars, REF_W / 2, 410)
    for _, b in ipairs(buttons) do drawButton(b) end
end

function draw()
    drawBackdrop()
    if level then
        drawLauncher(false)
        drawGameNative(5)
        drawLauncher(true)
    end
    if mode == "menu" then
        drawMenu()
    elseif mode == "play" then
        drawHud()
        for _, b in ipairs(buttons) do drawButton(b) end
    else
        drawHud()
        drawResult()
    end
end

-- The local player signs in to the game service at launch.
function enableGameCenter()
    log("signed in to the game service as " .. gameCenter.localPlayerAlias)
end

function disableGameCenter()
    log("signed out of the game service")
end

function hideLoadingInitGameCenter()
end
