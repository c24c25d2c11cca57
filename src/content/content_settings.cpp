#include "content/content_settings.h"

namespace lumen {

ContentSettings& ContentSettings::Current() {
    static ContentSettings settings;
    return settings;
}

}  // namespace lumen
