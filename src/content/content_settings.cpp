/*
 * Finds the installed settings, or falls back to a static default whose reference outlives the
 * call.
 */
#include "content/content_settings.h"

namespace lumen {

const ContentSettings& ContentSettings::Current() {
    static const ContentSettings defaults;
    const ContentSettings* installed = InstallPoint<ContentSettings>::Get();
    return installed ? *installed : defaults;
}

}  // namespace lumen
