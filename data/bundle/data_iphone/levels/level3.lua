-- Level 3, "The keep": two towers joined by a bridge that carries a roofed glimmer.
filename = "level3.lua"
theme = "meadow"
balls = 4
launcher = {x = 7, y = -5}
stars = {0, 40000, 60000}
world = {
    left_post_a = {name = "left_post_a", definition = "STONE_PLANK", x = 28, y = -2.4, angle = 1.5707964},
    left_post_b = {name = "left_post_b", definition = "STONE_PLANK", x = 32, y = -2.4, angle = 1.5707964},
    left_top = {name = "left_top", definition = "WOOD_PLANK", x = 30, y = -5.4, angle = 0},
    glimmer_left = {name = "glimmer_left", definition = "GLIMMER_AMBER", x = 30, y = -1.1, angle = 0},
    right_post_a = {name = "right_post_a", definition = "WOOD_PLANK", x = 38, y = -2.4, angle = 1.5707964},
    right_post_b = {name = "right_post_b", definition = "WOOD_PLANK", x = 42, y = -2.4, angle = 1.5707964},
    right_top = {name = "right_top", definition = "GLASS_PLANK", x = 40, y = -5.4, angle = 0},
    glimmer_right = {name = "glimmer_right", definition = "GLIMMER_TEAL", x = 40, y = -1.1, angle = 0},
    bridge = {name = "bridge", definition = "WOOD_BEAM", x = 35, y = -6.6, angle = 0},
    glass_left = {name = "glass_left", definition = "GLASS_SQUARE", x = 32.5, y = -8.4, angle = 0},
    glass_right = {name = "glass_right", definition = "GLASS_SQUARE", x = 37.5, y = -8.4, angle = 0},
    glimmer_top = {name = "glimmer_top", definition = "GLIMMER_TEAL", x = 35, y = -8.3, angle = 0},
    roof = {name = "roof", definition = "STONE_PLANK", x = 35, y = -10.2, angle = 0},
    cairn_low = {name = "cairn_low", definition = "STONE_SQUARE", x = 46, y = -1.2, angle = 0},
    cairn_high = {name = "cairn_high", definition = "STONE_SQUARE", x = 46, y = -3.6, angle = 0},
}
