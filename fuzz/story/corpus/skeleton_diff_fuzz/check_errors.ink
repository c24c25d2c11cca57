// A script full of mistakes; the tool test checks the line of each.

Alex: hello #Fon, room
#F
-> nowhere
{ a = 1:
  Alex: inside
}
}
- else:
Just words
=== loop ===
#M, song
-> loop
-> loop
Bob: never said
{ x > 1:
  #T, 5, 3
  Alex: open
  * [one]
  * [two]
