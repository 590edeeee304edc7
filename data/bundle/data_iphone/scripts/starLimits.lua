-- Start-up table of the sample game: how often the game logic reports.
seconds = 1
