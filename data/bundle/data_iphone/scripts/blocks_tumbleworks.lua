-- The block definitions of Tumbleworks, merged into blockTable.blocks by their names.
-- Sizes are in metres (20 pixels a metre before the camera's scale), so that a sprite
-- of the block sheet covers its body at scale 1. strength is what a block takes before
-- it breaks, defence what each hit loses against it, score what breaking it earns.
wood = {
    {definition = "WOOD_SQUARE", material = "wood", shape = "box", width = 2.4, height = 2.4,
     density = 1.0, friction = 0.8, restitution = 0.05, strength = 20, defence = 1.5,
     score = 500, sprite = "wood_square"},
    {definition = "WOOD_PLANK", material = "wood", shape = "box", width = 4.8, height = 1.2,
     density = 1.0, friction = 0.8, restitution = 0.05, strength = 15, defence = 1.5,
     score = 500, sprite = "wood_plank"},
    {definition = "WOOD_BEAM", material = "wood", shape = "box", width = 9.6, height = 1.2,
     density = 1.0, friction = 0.8, restitution = 0.05, strength = 24, defence = 1.5,
     score = 800, sprite = "wood_beam"},
}
stone = {
    {definition = "STONE_SQUARE", material = "stone", shape = "box", width = 2.4, height = 2.4,
     density = 2.4, friction = 0.9, restitution = 0.02, strength = 60, defence = 5,
     score = 1000, sprite = "stone_square"},
    {definition = "STONE_PLANK", material = "stone", shape = "box", width = 4.8, height = 1.2,
     density = 2.4, friction = 0.9, restitution = 0.02, strength = 45, defence = 5,
     score = 1000, sprite = "stone_plank"},
    {definition = "STONE_BEAM", material = "stone", shape = "box", width = 9.6, height = 1.2,
     density = 2.4, friction = 0.9, restitution = 0.02, strength = 75, defence = 5,
     score = 1500, sprite = "stone_beam"},
}
glass = {
    {definition = "GLASS_SQUARE", material = "glass", shape = "box", width = 2.4, height = 2.4,
     density = 0.8, friction = 0.4, restitution = 0.1, strength = 5, defence = 0.5,
     score = 300, sprite = "glass_square"},
    {definition = "GLASS_PLANK", material = "glass", shape = "box", width = 4.8, height = 1.2,
     density = 0.8, friction = 0.4, restitution = 0.1, strength = 4, defence = 0.5,
     score = 300, sprite = "glass_plank"},
    {definition = "GLASS_BEAM", material = "glass", shape = "box", width = 9.6, height = 1.2,
     density = 0.8, friction = 0.4, restitution = 0.1, strength = 6, defence = 0.5,
     score = 500, sprite = "glass_beam"},
}
-- The glimmers: the targets that must all go out for a level to be won.
targets = {
    {definition = "GLIMMER_AMBER", material = "glimmer", shape = "circle", radius = 1.1,
     density = 0.9, friction = 0.6, restitution = 0.2, strength = 6, defence = 0,
     score = 5000, sprite = "glimmer_amber", target = true},
    {definition = "GLIMMER_TEAL", material = "glimmer", shape = "circle", radius = 1.1,
     density = 0.9, friction = 0.6, restitution = 0.2, strength = 10, defence = 0,
     score = 5000, sprite = "glimmer_teal", target = true},
}
projectiles = {
    {definition = "BALL", material = "rubber", shape = "circle", radius = 0.8,
     density = 3.5, friction = 0.6, restitution = 0.3, sprite = "ball"},
}
