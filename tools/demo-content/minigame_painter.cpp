#include "demo-content/minigame_painter.h"

#include "demo-content/canvas.h"
#include "demo-content/motifs.h"

namespace lumen::demo {

std::vector<PictureSpec> MiniGamePainter::Pictures(const std::string& globalFolder) {
    const std::string tetris = globalFolder + "/minigames/tetris/";
    const std::string tictac = globalFolder + "/minigames/tictactoe/";
    return {
        {tetris + "cell", 64, 64,
         [](Canvas& c) {
             // White so that the game's tint makes it black or white; the bevel keeps cells apart.
             c.Fill(Rect(0, 0, c.W(), c.H()), Hex(0xB8B8C8));
             c.Fill(Rect(4, 4, c.W() - 4, c.H() - 4), Hex(0xFFFFFF));
             c.Fill(Rect(10, 10, c.W() - 10, c.H() - 10), Hex(0xE8E8F0));
         }},
        {tetris + "board", 256, 512,
         [](Canvas& c) {
             c.Fill(RoundRect(0, 0, c.W(), c.H(), 18.0f),
                    Linear(0, 0, 0, c.H(), {{0.0f, Hex(0x5C7CFA)}, {1.0f, Hex(0x2C3470)}}));
             c.Fill(RoundRect(8, 8, c.W() - 8, c.H() - 8, 10.0f), Hex(0x141A4A));
         }},
        {tictac + "board", 512, 512,
         [](Canvas& c) {
             const float w = c.W();
             c.Fill(RoundRect(0, 0, w, w, 28.0f), Linear(0, 0, 0, w, {{0.0f, Hex(0x7A5A3A)}, {1.0f, Hex(0x4A3422)}}));
             c.Fill(RoundRect(12, 12, w - 12, w - 12, 20.0f), Hex(0x9A9086, 0.55f));
             for (float k : {1.0f / 3.0f, 2.0f / 3.0f}) {
                 c.Fill(Capsule(w * k, w * 0.06f, w * k, w * 0.94f, 10.0f), Hex(0xF4F1E8));
                 c.Fill(Capsule(w * 0.06f, w * k, w * 0.94f, w * k, 10.0f), Hex(0xF4F1E8));
             }
         }},
        {tictac + "cross", 256, 256,
         [](Canvas& c) {
             const float w = c.W();
             c.Fill(Capsule(w * 0.2f, w * 0.2f, w * 0.8f, w * 0.8f, w * 0.14f), Hex(0xD9455A));
             c.Fill(Capsule(w * 0.8f, w * 0.2f, w * 0.2f, w * 0.8f, w * 0.14f), Hex(0xD9455A));
         }},
        {tictac + "nought", 256, 256,
         [](Canvas& c) {
             c.Fill(Motifs::Ring(c.W() * 0.5f, c.H() * 0.5f, c.W() * 0.3f, c.W() * 0.07f), Hex(0x5C7CFA));
         }},
    };
}

}  // namespace lumen::demo
