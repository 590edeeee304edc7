-- No level: the world of the title menu.
filename = "empty.lua"
world = {}
