// Pieces of turning one token into frames that the frame former and the writers' check share,
// so that both fail the same way with the same words.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "story/story_frame_choice.h"
#include "story/token_entry.h"

namespace lumen::forming {

/// A token that cannot be turned into frames; what() is the description that is logged.
class FormError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Parameter i of the token; throws FormError when it is missing.
const std::string& Param(const tokenEntry& token, size_t i);
/// The text as a decimal integer; throws FormError otherwise.
int32_t ParseOrThrow(const std::string& text);
enum class PriceRequest { Send, DoNotSend };
/// Makes an option from a choice token's parameters; a priced one asks the installed server for
/// its price unless told not to. Throws FormError.
std::shared_ptr<StoryFrameChoice> MakeOption(const tokenEntry& token, int32_t exitFrame, bool isOnce,
                                             PriceRequest price = PriceRequest::Send);
/// "Строчка <parameters>(примерный номер строки: <k>) ломает создание фреймов. \nПо причине <description>"
std::string FormErrorText(const tokenEntry& token, size_t k, std::string_view description);

}  // namespace lumen::forming
