// Reading input scripts: kept apart from the running of them so that a tool or a fuzz target
// can parse a script without the program's scenes.
#include "input_script.h"

#include <cstdint>
#include <sstream>

#include "story/text_utils.h"

namespace lumen {
namespace {

using Kind = InputScript::Step::Kind;

// Succeeds only when the whole text is one number. Callers pass trimmed text or a single word,
// because a space after the digits also counts as something left over.
std::optional<double> ParseNumber(const std::string& text) {
    std::istringstream in(text);
    double value = 0.0;
    in >> value;
    // Two separate checks: the stream fails on empty text, on a non-number and on a value too
    // large for a double, while the end-of-text check catches a tail. "12" passes; "12x" reads 12,
    // stops before the x and is refused, as is "5 5".
    if (!in || !in.eof()) return std::nullopt;
    return value;
}

// A whole number from 1 that an int32_t holds. The range comes first: a number beyond it has
// no 32-bit value to compare with.
bool IsWholeCount(double n) { return n >= 1 && n <= double(INT32_MAX) && n == double(int32_t(n)); }

}  // namespace

// Goes through the text line by line, and each branch checks its own arguments and fills one Step.
// The first bad line ends the parse with a Failure, so a caller never gets half a script. Only the
// form is checked: whether a scene, button or element exists shows when the step runs. A script of
// nothing but blank lines and comments gives an empty list.
Result<std::vector<InputScript::Step>> InputScript::Parse(const std::string& text, const std::string& fileName) {
    std::vector<Step> steps;
    int32_t lineNumber = 0;
    for (const std::string& raw : SplitText(text, '\n')) {
        // Counted before blank and comment lines are skipped, so that errors and Step::line match
        // the numbering of the script as written.
        ++lineNumber;
        std::string line = raw;
        // Cuts at the first "#" wherever it stands, even inside an argument: "type a#b" types just
        // "a". No step can therefore carry a "#" in its text.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = TrimText(line);
        if (line.empty()) continue;
        const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
        std::istringstream in(line);
        std::string word;
        in >> word;
        std::string rest;
        std::getline(in, rest);
        rest = TrimText(rest);
        Step step;
        step.line = lineNumber;
        // The fallback stands in only for a missing argument; an unreadable one gives no value.
        // Steps that must have a number pass -1, which their own range check then refuses.
        auto number = [&](double fallback) -> std::optional<double> {
            if (rest.empty()) return fallback;
            return ParseNumber(rest);
        };
        if (word == "timeout") {
            auto n = number(-1);
            if (!n || *n <= 0) return Failure{where + "timeout wants a number of seconds"};
            step.kind = Kind::Timeout;
            step.number = *n;
        } else if (word == "wait") {
            // Takes the first word as the condition and keeps the remainder whole, so "wait line
            // Good morning" gives what = "line" and text = "Good morning".
            std::istringstream what(rest);
            what >> step.what;
            std::getline(what, step.text);
            step.text = TrimText(step.text);
            step.kind = Kind::Wait;
            if (step.what == "seconds") {
                auto n = ParseNumber(step.text);
                // Zero is allowed here, unlike for timeout, which must be above zero.
                if (!n || *n < 0) return Failure{where + "wait seconds wants a number"};
                step.number = *n;
            } else if (step.what == "scene" || step.what == "line" || step.what == "text" || step.what == "carousel" ||
                       step.what == "chosen") {
                if (step.text.empty()) return Failure{where + "wait " + step.what + " wants a text"};
            } else if (step.what == "coins" || step.what == "uid") {
                auto n = ParseNumber(step.text);
                if (!n || *n < 0) return Failure{where + "wait " + step.what + " wants a number"};
                step.number = *n;
            } else if (step.what == "look") {
                // Splits at spaces, so none of the three parts can contain one.
                if (SplitText(step.text, ' ').size() != 3) return Failure{where + "wait look wants NAME LAYER VALUE"};
            } else if (step.what != "menu" && step.what != "covers" && step.what != "dialogue" &&
                       step.what != "choice" && step.what != "end-panel" && step.what != "title" &&
                       step.what != "calm" && step.what != "settled" && step.what != "video" &&
                       step.what != "cutscene" && step.what != "wardrobe" && step.what != "connection") {
                // A condition without an argument has to be in the list above to get past this
                // point, and a bare "wait" ends here too with an empty name. The next branch thus
                // sees known conditions only.
                return Failure{where + "no such condition: " + step.what};
            } else if (!step.text.empty()) {
                return Failure{where + "wait " + step.what + " takes nothing more"};
            }
        } else if (word == "tap") {
            step.kind = Kind::Tap;
            if (!rest.empty()) {
                std::istringstream xy(rest);
                double x = 0, y = 0;
                std::string extra;
                // "tap 540 960" passes; "tap 540" fails on the missing y, and a third word is
                // refused as well.
                if (!(xy >> x >> y) || (xy >> extra)) return Failure{where + "tap wants X Y or nothing"};
                step.hasPoint = true;
                step.point = {float(x), float(y)};
            }
        } else if (word == "tap-button") {
            if (rest.empty()) return Failure{where + "tap-button wants a button name"};
            step.kind = Kind::TapButton;
            step.text = rest;
        } else if (word == "tap-at") {
            if (rest.empty()) return Failure{where + "tap-at wants an element name"};
            step.kind = Kind::TapAt;
            step.text = rest;
        } else if (word == "drag") {
            std::istringstream points(rest);
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            std::string extra;
            // Numbers are tried first, and anything but exactly four of them falls through to the
            // named form. "drag 100 200 300" ends up there with "200" where "to" should be, and is
            // refused.
            if ((points >> x1 >> y1 >> x2 >> y2) && !(points >> extra)) {
                step.hasPoint = true;
                step.point = {float(x1), float(y1)};
                step.to = {float(x2), float(y2)};
            } else {
                std::istringstream parts(rest);
                std::string to;
                // Reading by words means element names here cannot hold spaces. Once checked, the
                // variable for "to" is reused to detect a surplus word.
                if (!(parts >> step.text >> to >> step.target) || to != "to" || (parts >> to)) {
                    return Failure{where + "drag wants NAME to NAME or X1 Y1 X2 Y2"};
                }
            }
            step.kind = Kind::Drag;
        } else if (word == "rub") {
            std::istringstream parts(rest);
            std::string seconds, reach, extra;
            // Missing words stay empty: no seconds fails in ParseNumber, while no reach means 20.
            parts >> step.text >> seconds >> reach >> extra;
            auto s = ParseNumber(seconds);
            auto r = reach.empty() ? std::optional<double>(20.0) : ParseNumber(reach);
            if (step.text.empty() || !s || *s <= 0 || !r || *r <= 0 || !extra.empty()) {
                return Failure{where + "rub wants NAME SECONDS [REACH]"};
            }
            step.kind = Kind::Rub;
            step.number = *s;
            // The reach travels in point.x with hasPoint left false, as number already holds the
            // seconds.
            step.point = {float(*r), 0.0f};
        } else if (word == "key") {
            static const std::pair<const char*, Key> kKeys[] = {
                {"left", Key::Left},   {"right", Key::Right},   {"up", Key::Up},       {"down", Key::Down},
                {"space", Key::Space}, {"escape", Key::Escape}, {"enter", Key::Enter}, {"backspace", Key::Backspace}};
            std::istringstream parts(rest);
            std::string name, times, extra;
            parts >> name >> times >> extra;
            step.kind = Kind::Key;
            step.text = name;
            step.number = 1;
            bool known = false;
            for (const auto& [keyName, key] : kKeys) {
                if (name == keyName) {
                    step.key = key;
                    known = true;
                }
            }
            if (!known) return Failure{where + "key wants left, right, up, down, space, escape, enter or backspace"};
            if (!times.empty()) {
                auto n = ParseNumber(times);
                // A surplus word can only exist when a count does, so checking it inside this
                // branch is enough.
                if (!n || !IsWholeCount(*n) || !extra.empty()) return Failure{where + "key wants a count from 1"};
                step.number = *n;
            }
        } else if (word == "type") {
            if (rest.empty()) return Failure{where + "type wants a text"};
            step.kind = Kind::Type;
            step.text = rest;
        } else if ((word == "next" || word == "play") && rest.rfind("until", 0) == 0) {
            // "next until COND [TEXT]": lines are tapped on until the condition holds; "play"
            // also taps titles away and takes the first open option of every choice.
            std::istringstream until(rest.substr(5));
            // "next until" has to be caught before the plain "next" branch, which would try to
            // read "until ..." as a count.
            until >> step.what;
            std::getline(until, step.text);
            step.text = TrimText(step.text);
            if (step.what != "choice" && step.what != "end-panel" && step.what != "line" && step.what != "title" &&
                step.what != "menu" && step.what != "cutscene") {
                return Failure{where + word + " until wants choice, end-panel, title, menu, cutscene or line TEXT"};
            }
            if (step.what == "line" && step.text.empty()) return Failure{where + word + " until line wants a text"};
            step.kind = word == "next" ? Kind::Next : Kind::Play;
            // Stands for "no limit": the condition is meant to end the step, and the value still
            // fits an int32_t.
            step.number = 1e9;
        } else if (word == "play") {
            return Failure{where + "play wants until COND"};
        } else if (word == "taps") {
            std::istringstream in2(rest);
            std::string until, what, extra;
            double x = 0, y = 0;
            if (!(in2 >> until >> what) || until != "until" || what != "choice") {
                return Failure{where + "taps wants until choice [X Y]"};
            }
            if (in2 >> x) {
                if (!(in2 >> y) || (in2 >> extra)) return Failure{where + "taps until choice wants X Y or nothing"};
                step.hasPoint = true;
                step.point = {float(x), float(y)};
            }
            step.kind = Kind::FastTaps;
        } else if (word == "next" || word == "choose") {
            // A bare "next" means once, while a bare "choose" gets -1 and is refused, as there is
            // no default option.
            auto n = number(word == "next" ? 1 : -1);
            if (!n || !IsWholeCount(*n)) return Failure{where + word + " wants a whole number from 1"};
            step.kind = word == "next" ? Kind::Next : Kind::Choose;
            step.number = *n;
        } else if (word == "shot") {
            // The name becomes NAME.png in the screenshot folder, so one with "/" or ".." is
            // refused as a path.
            if (rest.empty() || rest.find('/') != std::string::npos || rest.find("..") != std::string::npos) {
                return Failure{where + "shot wants a plain file name"};
            }
            step.kind = Kind::Shot;
            step.text = rest;
        } else if (word == "quit") {
            step.kind = Kind::Quit;
        } else {
            return Failure{where + "no such step: " + word};
        }
        // Reached only by a line that passed its checks, so steps keep the script's order.
        steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace lumen
