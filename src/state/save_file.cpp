#include "state/save_file.h"

namespace lumen {

SaveFile SaveFile::DeepCopy() const {
    // Through the text form, as the stored file would give it back.
    Json j = *this;
    SaveFile copy;
    from_json(Json::parse(j.dump()), copy);
    return copy;
}

}  // namespace lumen
