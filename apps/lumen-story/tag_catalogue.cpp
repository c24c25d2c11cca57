/*
 * Keeps one constant table of script tags and turns its rows into text for an editor. A caller
 * takes a row from the table, by walking it or by looking a name up, and hands it to the
 * formatting functions. The hover text is built on top of the short signature, then compares the
 * tag as written in a script with its row and adds a note when the number of parameters does not
 * fit. Nothing changes the table once it is built, so a row can be kept by pointer or reference.
 */
#include "tag_catalogue.h"

namespace lumen {

// The table is a local static, built on the first call and kept until the program ends. Find
// relies on this when it returns the address of a row.
const std::vector<TagInfo>& TagCatalogue::All() {
    // Each row gives the tag, its parameter names, how many of those at the end are optional, the
    // summary, and one detail per parameter in the same order. The optional count must not exceed
    // the number of parameters, because Explain subtracts the two as unsigned numbers.
    static const std::vector<TagInfo> kTags = {
        {"F",
         {"background"},
         0,
         "Shows the picture background/{background}.png from this line on.",
         {"a picture of the story's background/ folder, without its size and extension"}},
        {"M",
         {"music"},
         1,
         "Plays music/{music}.wav from this line on; `#M` alone stops the music.",
         {"a sound of the story's music/ folder"}},
        {"Z", {"sound"}, 0, "Plays sound/{sound}.wav once, on this line.", {"a sound of the story's sound/ folder"}},
        {"PPL",
         {"grade"},
         1,
         "Tints the scene with a colour grade from this line on; `#PPL` alone removes it.",
         {"the name of a colour grade"}},
        {"PARTICLE", {"effect"}, 0, "Shows a particle effect from this line on.", {"the name of a particle effect"}},
        {"E",
         {"emotion"},
         0,
         "The speaker's face on this line; a line without it shows \"normal\".",
         {"a face of the speaker's face/ pictures"}},
        {"C",
         {"character", "layer", "look"},
         0,
         "Changes one layer of a character's look when the line is reached.",
         {"a character of heroes.json, by name or alias",
          "bodytype, bodystate, facestate, makeup, trinkets, clothes, hairtype, hairstate or scar",
          "the picture of that layer"}},
        {"O",
         {"shown name", "layer", "look"},
         0,
         "Unlocks a look in the wardrobe.",
         {"the look's name in the wardrobe (a key of text/wardrobe.tsv)", "the layer it belongs to",
          "the picture of that layer"}},
        {"S",
         {"character", "name"},
         0,
         "Remembers the character's whole look under a name.",
         {"a character of heroes.json", "the name to remember it by"}},
        {"W",
         {"character", "name"},
         0,
         "Puts a look remembered with `#S` back on the character.",
         {"a character of heroes.json", "the name it was remembered by"}},
        {"V",
         {"text"},
         0,
         "Shows a short notice over the story; commas in the text are kept.",
         {"the notice (a key of the episode's sheet)"}},
        {"T",
         {"seconds", "option"},
         0,
         "A timer on the options that follow: when it runs out, the given option is taken, open or not.",
         {"how long the player has", "the option taken, counted from 1"}},
        {"RAND",
         {"variable", "from", "up to"},
         0,
         "Draws a whole number from `from` up to but not including `up to` into the variable, once per load.",
         {"the variable (made lower case)", "the smallest number", "one more than the largest number"}},
        {"MOVECAM", {"side"}, 0, "Turns the camera.", {"left, right or center"}},
        {"TITR",
         {"picture", "text"},
         0,
         "A title screen before the line.",
         {"a picture of background/", "the title (a key of the episode's sheet)"}},
        {"K",
         {"cut-scene", "move"},
         0,
         "A cut-scene over background/{cut-scene}.png before the line.",
         {"a picture of background/", "how it moves: a file of Configs/Cutscenes (from_left, zoom_in, ...)"}},
        {"G", {"mini-game"}, 0, "Opens a mini-game before the line.", {"the mini-game's name"}},
        {"VID",
         {"video"},
         0,
         "Plays video/{video}.mjpeg with video/{video}.wav before the line.",
         {"a video of the story's video/ folder"}},
        {"A",
         {"achievement", "text"},
         1,
         "Earns an achievement on the game server and shows the text.",
         {"the achievement's number", "the notice shown when it is earned (a key of the episode's sheet)"}},
        {"AP",
         {"achievement"},
         0,
         "Proposes an achievement: the player may earn it later.",
         {"the achievement's number"}},
        {"X",
         {"code"},
         0,
         "With 1: the end of the episode (the end panel with the stats, then the next episode).",
         {"1; other numbers do nothing"}},
    };
    return kTags;
}

// Compares whole names from the top of the table, so "c" does not find "C", and if a tag were
// listed twice the first row would win.
const TagInfo* TagCatalogue::Find(std::string_view tag) {
    for (const TagInfo& info : All()) {
        if (info.tag == tag) return &info;
    }
    return nullptr;
}

std::string TagCatalogue::Signature(const TagInfo& info) {
    std::string out = "#" + info.tag;
    for (size_t i = 0; i < info.parameters.size(); ++i) {
        // True for the last `optional` parameters. For A, with two parameters and one optional,
        // index 0 gives 0 + 1 >= 2, false, and index 1 gives 1 + 1 >= 2, true, so the result is
        // "#A, achievement, [text]".
        const bool optional = i + info.optional >= info.parameters.size();
        out += ", " + std::string(optional ? "[" : "") + info.parameters[i] + (optional ? "]" : "");
    }
    return out;
}

std::string TagCatalogue::Explain(const TagInfo& info, const std::vector<std::string>& written) {
    std::string out = "**" + Signature(info) + "**\n\n" + info.summary + "\n";
    for (size_t i = 0; i < info.parameters.size(); ++i) {
        // A row with fewer details than parameters still lists the parameter, with nothing after
        // the colon.
        out += "\n- *" + info.parameters[i] + "*: " + (i < info.details.size() ? info.details[i] : std::string());
        // `written` starts with the tag itself, so parameter i stands at i + 1. Parameters the
        // writer has not typed yet get no "here" part.
        if (i + 1 < written.size()) out += " (here: `" + written[i + 1] + "`)";
    }
    // The tag is not counted as a parameter. The test for empty keeps the unsigned subtraction
    // from wrapping round to a huge number.
    const size_t given = written.empty() ? 0 : written.size() - 1;
    const size_t least = info.parameters.size() - info.optional;
    // A notice takes commas in its text; every other tag has a fixed number of parameters.
    const bool extraAllowed = info.tag == "V";
    // For C, written with two parameters, least is 3 and the note reads "Here it has 2 parameters,
    // it takes 3." For A the allowed counts read "1 or 2". The wording names just the two ends,
    // which suits rows with at most one optional parameter.
    if (given < least || (given > info.parameters.size() && !extraAllowed)) {
        out += "\n\n**Here it has " + std::to_string(given) + " parameter" + (given == 1 ? "" : "s") + ", it takes " +
               (least == info.parameters.size()
                    ? std::to_string(least)
                    : std::to_string(least) + " or " + std::to_string(info.parameters.size())) +
               ".**";
    }
    return out;
}

}  // namespace lumen
