// Any text as an input script: a list of steps in line order, or an error that names its
// line. A screenshot's name never leads out of the screenshot folder; counts are whole
// numbers from 1, time limits positive and finite.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "input_script.h"

// Parses the bytes once under a fixed name, then checks whichever came back: the error's prefix,
// or each step by its kind. A refused script is an ordinary result, so both paths return 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumen;
    using Kind = InputScript::Step::Kind;
    fuzz::QuietLog();
    const std::string text(fuzz::Text(data, size));
    auto steps = InputScript::Parse(text, "script.txt");
    if (!steps) {
        const std::string& error = steps.error();
        fuzz::Expect(error.rfind("script.txt:", 0) == 0, "an error that does not name the script: " + error);
        // The prefix is 11 characters, so the line number starts at index 11. For "script.txt:12:
        // x" the search stops at 13, where ": " must follow; the npos test comes before compare,
        // which would throw on that position.
        const size_t digits = error.find_first_not_of("0123456789", 11);
        fuzz::Expect(digits > 11 && digits != std::string::npos && error.compare(digits, 2, ": ") == 0,
                     "an error that does not name its line: " + error);
        return 0;
    }
    int32_t previous = 0;
    for (const InputScript::Step& step : *steps) {
        fuzz::Expect(step.line > previous, "steps out of line order");
        previous = step.line;
        switch (step.kind) {
            case Kind::Timeout:
                fuzz::Expect(std::isfinite(step.number) && step.number > 0,
                             "a time limit that is not a positive number");
                break;
            case Kind::Next:
            case Kind::Choose:
                fuzz::Expect(step.number >= 1 && step.number == std::floor(step.number),
                             "a count that is no whole number");
                break;
            // The upper bound matters because converting a double beyond the range of int32_t is
            // undefined.
            case Kind::Key:
                // The key is pressed int32_t(number) times.
                fuzz::Expect(
                    step.number >= 1 && step.number <= double(INT32_MAX) && step.number == std::floor(step.number),
                    "a key count that is no whole number of presses");
                break;
            case Kind::Shot:
                // Two dots are refused anywhere in the name, so even "a..b" fails.
                fuzz::Expect(!step.text.empty() && step.text.find('/') == std::string::npos &&
                                 step.text.find("..") == std::string::npos,
                             "a screenshot name that leads out of its folder: " + step.text);
                break;
            case Kind::Wait:
                // Zero passes here, unlike for a time limit; for other waits the number is not
                // examined.
                if (step.what == "seconds") {
                    fuzz::Expect(std::isfinite(step.number) && step.number >= 0,
                                 "a wait that is not a number of seconds");
                }
                break;
            default: break;
        }
    }
    return 0;
}
