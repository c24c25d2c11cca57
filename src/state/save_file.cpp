#include "state/save_file.h"

namespace lumen {

SaveFile SaveFile::DeepCopy() const {
    // Through the text form, as the stored file would give it back. Script texts are not
    // checked for UTF-8: a stray byte becomes U+FFFD, as it does in the file, instead of
    // throwing.
    Json j = *this;
    SaveFile copy;
    from_json(Json::parse(j.dump(-1, ' ', false, Json::error_handler_t::replace)), copy);
    return copy;
}

}  // namespace lumen
