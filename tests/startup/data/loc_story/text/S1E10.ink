=== later ===
#O, Blue Hat, trinkets, hat_blue
Mia: Ten.
