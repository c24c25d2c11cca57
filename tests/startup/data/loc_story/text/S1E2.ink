=== next ===
#O, Blue Hat, trinkets, hat_blue
#O, Old Boots, clothes, boots_old
Alex: Two.
