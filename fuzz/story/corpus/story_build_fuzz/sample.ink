// S1E1 "Маяк": a short evening at the lighthouse.
// Speakers are characters of the story's heroes.json; tags behind a line apply to that line.
VAR trust = 0
VAR tea = 0
#TITR, sea, Глава 1. Маяк
#F, lighthouse
#M, waves

=== start ===
Мира: Кто здесь? #E, scared
Алекс: Это я, Алекс. Не бойся. #E, smile
#Z, door
#RAND, luck, 1, 7
Мира: Что ты здесь делаешь так поздно?
#T, 10, 1
* (honest) [Сказать правду]
    ~ trust = trust + 2
    Алекс: Я искал тебя.
* [Соврать;Charm+2]
    ~ trust = trust - 1
    Алекс: Просто гулял.
+ [!Мира!clothes!coat_red!Отдать ей свою куртку]
    #O, Красная куртка, Clothes, coat_red
    Мира: Спасибо, так теплее.
* [.lantern!Зажечь фонарь]
    #PARTICLE, sparks
    Алекс: Так светлее.
* [Купить горячий чай;3]
    ~ tea = 1
    #V, Вы купили чай
    Мира: Как мило!
-
#S, Мира, evening
Мира: Пойдём наверх?

{ trust > 1:
    Мира: Я тебе верю.
    { luck >= 4 && !tea:
        #A, 5, Счастливчик
        Мира: И тебе сегодня везёт.
    - else:
        Мира: Но удача не на твоей стороне.
    }
- else:
    #AP, 7
    Мира: Не знаю, можно ли тебе верить.
}
#MOVECAM, left
Алекс: Идём.
-> tower

=== tower ===
#F, tower
#PPL, night
#C, Мира, hairstate, wind
Мира: Наверху так ветрено!
#W, Мира, evening
#K, storm, play
Алекс: Пора спускаться.
#MOVECAM, center
#M
#X, 1
