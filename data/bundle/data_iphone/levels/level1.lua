-- Level 1, "First light": a wooden gate with a glimmer under it and one on top.
filename = "level1.lua"
theme = "meadow"
balls = 3
launcher = {x = 7, y = -5}
-- The scores for two and three stars; one star is for winning.
stars = {0, 25000, 32000}
world = {
    post_left = {name = "post_left", definition = "WOOD_PLANK", x = 32, y = -2.4, angle = 1.5707964},
    post_right = {name = "post_right", definition = "WOOD_PLANK", x = 38, y = -2.4, angle = 1.5707964},
    beam = {name = "beam", definition = "WOOD_BEAM", x = 35, y = -5.4, angle = 0},
    glass_left = {name = "glass_left", definition = "GLASS_SQUARE", x = 31.4, y = -7.2, angle = 0},
    glass_right = {name = "glass_right", definition = "GLASS_SQUARE", x = 38.6, y = -7.2, angle = 0},
    glimmer_low = {name = "glimmer_low", definition = "GLIMMER_AMBER", x = 35, y = -1.1, angle = 0},
    glimmer_high = {name = "glimmer_high", definition = "GLIMMER_TEAL", x = 35, y = -7.1, angle = 0},
}
