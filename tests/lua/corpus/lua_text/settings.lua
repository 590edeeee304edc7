volume = 0.5
enabled = true
list = {
    10,20,
    extra = 1,
}
name = "a \"b\"\n"
