levels = {
    {
        stars = 3,
        [4] = "x",
    },
}
