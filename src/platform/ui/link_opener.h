// Opening links outside the program: web pages, "mailto:" links, the store page. Only http,
// https and mailto links are opened; anything else is refused with a warning, so a link from
// downloaded data cannot start some other handler of the system.
#pragma once

#include <string>
#include <vector>

namespace lumen {

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    /// Returns false (after a warning) when the link was refused or could not be handed over.
    virtual bool OpenUrl(const std::string& url) = 0;
    /// An in-program browser tab where the device has one; the system browser otherwise.
    virtual bool OpenInAppBrowser(const std::string& url) { return OpenUrl(url); }

    /// Whether a link may be opened: http, https or mailto, no control characters.
    static bool IsAllowed(const std::string& url);
};

/// Remembers the links instead of opening them (tests, headless runs).
class RecordingLinkOpener : public LinkOpener {
public:
    bool OpenUrl(const std::string& url) override;
    const std::vector<std::string>& Opened() const { return opened_; }

private:
    std::vector<std::string> opened_;
};

}  // namespace lumen
