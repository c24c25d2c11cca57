// The layered pictures of the story's characters: every layer is a full transparent picture of
// the same size (2:3, a bust), so the layers stack into one figure in any combination.
#pragma once

#include <string>
#include <vector>

#include "demo-content/canvas.h"
#include "demo-content/picture_spec.h"

namespace lumen::demo {

/// The colours that make one character.
struct CharacterPalette {
    Rgba skin;
    Rgba skinShade;
    Rgba lips;
    Rgba iris;
    Rgba brows;
    Rgba hair;
    Rgba hairLight;
};

enum class Emotion { Normal, Smile, Angry, Sad, WideSmile };

/// What the face wears besides its mood.
enum class MakeUp { None, Blush };

class CharacterPainter {
public:
    static constexpr int kWidth = 683;
    static constexpr int kHeight = 1024;

    /// Every layer of the three drawn characters (the narrator has none), under
    /// "{storyFolder}/characters/{path}/...".
    static std::vector<PictureSpec> Pictures(const std::string& storyFolder);

    /// One more character of another story, "{storyFolder}/characters/{folder}/...": the body
    /// ("body/base"), the normal and smiling faces ("face/base/..."), one hair and one outfit
    /// under the names given ("hair/short", "clothes/coat").
    static std::vector<PictureSpec> Guest(const std::string& storyFolder, const std::string& folder,
                                          const CharacterPalette& palette,
                                          void (*hair)(Canvas&, const CharacterPalette&), const std::string& hairPath,
                                          void (*clothes)(Canvas&), const std::string& clothesPath);

    static void Body(Canvas& c, const CharacterPalette& p);
    static void Face(Canvas& c, const CharacterPalette& p, Emotion emotion, MakeUp makeUp = MakeUp::None);

    static void HairLongLoose(Canvas& c, const CharacterPalette& p);
    static void HairLongBraid(Canvas& c, const CharacterPalette& p);
    static void HairShort(Canvas& c, const CharacterPalette& p);
    static void HairCurlyBun(Canvas& c, const CharacterPalette& p);

    static void Sweater(Canvas& c);
    static void Dress(Canvas& c);
    static void Jacket(Canvas& c);
    static void Coat(Canvas& c);
    static void Pendant(Canvas& c);
    static void Earrings(Canvas& c);
};

}  // namespace lumen::demo
