#include "state/save_file.h"

namespace lumen {

SaveFile SaveFile::DeepCopy() const {
    // Through the text form, as the stored file would give it back (a stray byte of a script
    // text becomes U+FFFD there too).
    SaveFile copy;
    from_json(Json::parse(RecordToJsonText(*this)), copy);
    return copy;
}

}  // namespace lumen
