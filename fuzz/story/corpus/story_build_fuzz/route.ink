// A short route for the play tool: a choice, a timed choice, a branch, a title and the end.
VAR trust = 0
#F, room
Alex: Hello there.
Bob: Hi.
* (kind) [Be kind]
  ~ trust = trust + 2
  Alex: Nice.
* [Be rude]
  Alex: Rude.
-
#T, 3, 2
Alex: Quick choice.
* [One]
  Alex: one
* [Two]
  Alex: two
-
{ trust > 1:
  Alex: You trust me.
}
#TITR, hall, Chapter
Alex: Done.
#X, 1
