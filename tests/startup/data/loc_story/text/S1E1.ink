VAR trust = 0
=== start ===
Alex: Hello.
#O, Red Dress, clothes, dress_red
Mia: She said "wait"	and left.
Alex: Choose.
* [Trust him]
  Mia: Okay.
* [!Mia!clothes!dress_red!Put on the dress]
  Mia: Okay.
-
Alex: Hello.
#X, 1
