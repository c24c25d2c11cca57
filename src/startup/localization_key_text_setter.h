// Keeps a text on screen in the current language: the key is the override, or the text's own
// first content. Every live setter is reachable so the settings can update them all at once.
#pragma once

#include <string>

namespace lumen {

/// The little a setter needs of a text element.
class LocalizedTextTarget {
public:
    virtual ~LocalizedTextTarget() = default;
    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

class LocalizationKeyTextSetter {
public:
    /// The text may be null (the setter then does nothing). It updates itself at once.
    explicit LocalizationKeyTextSetter(LocalizedTextTarget* text, std::string keyOverride = {});
    virtual ~LocalizationKeyTextSetter();
    LocalizationKeyTextSetter(const LocalizationKeyTextSetter&) = delete;
    LocalizationKeyTextSetter& operator=(const LocalizationKeyTextSetter&) = delete;

    virtual void EnsureInitialized();
    virtual void UpdateLanguage();

    /// UpdateLanguage on every live setter, shown or hidden, in creation order.
    static void UpdateAll();

    std::string keyOverride;
    const std::string& Key() const { return m_InitialKey; }

protected:
    /// For derived setters that drive something other than a text.
    struct NoText {};
    explicit LocalizationKeyTextSetter(NoText);

    std::string m_InitialKey;
    LocalizedTextTarget* m_textComponent = nullptr;
    bool started = false;

private:
    void Register();
};

}  // namespace lumen
