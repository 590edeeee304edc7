-- Level 2, "Stone steps": a stone pillar beside a two-storey tower of wood and glass.
filename = "level2.lua"
theme = "meadow"
balls = 4
launcher = {x = 7, y = -5}
stars = {0, 35000, 50000}
world = {
    pillar_low = {name = "pillar_low", definition = "STONE_SQUARE", x = 29, y = -1.2, angle = 0},
    pillar_high = {name = "pillar_high", definition = "STONE_SQUARE", x = 29, y = -3.6, angle = 0},
    glimmer_pillar = {name = "glimmer_pillar", definition = "GLIMMER_AMBER", x = 29, y = -5.9, angle = 0},
    post_left = {name = "post_left", definition = "WOOD_PLANK", x = 33.5, y = -2.4, angle = 1.5707964},
    post_right = {name = "post_right", definition = "WOOD_PLANK", x = 39.5, y = -2.4, angle = 1.5707964},
    floor = {name = "floor", definition = "WOOD_BEAM", x = 36.5, y = -5.4, angle = 0},
    glimmer_low = {name = "glimmer_low", definition = "GLIMMER_TEAL", x = 36.5, y = -1.1, angle = 0},
    glass_left = {name = "glass_left", definition = "GLASS_PLANK", x = 34.5, y = -8.4, angle = 1.5707964},
    glass_right = {name = "glass_right", definition = "GLASS_PLANK", x = 38.5, y = -8.4, angle = 1.5707964},
    glimmer_high = {name = "glimmer_high", definition = "GLIMMER_AMBER", x = 36.5, y = -7.1, angle = 0},
    roof = {name = "roof", definition = "STONE_PLANK", x = 36.5, y = -11.4, angle = 0},
}
