// Translated texts and the episode's sheet, as the story scene uses them.
#pragma once

#include <string>

namespace lumen {

class ISceneTexts {
public:
    virtual ~ISceneTexts() = default;
    /// The translation of a key, or the key itself.
    virtual std::string GetText(const std::string& key) const = 0;
    virtual void AddSheet(const std::string& sheetText, const std::string& sheetId) = 0;
    virtual void RemoveSheet(const std::string& sheetId) = 0;
};

/// Every key is its own text; sheets are ignored.
class IdentityTexts : public ISceneTexts {
public:
    std::string GetText(const std::string& key) const override { return key; }
    void AddSheet(const std::string&, const std::string&) override {}
    void RemoveSheet(const std::string&) override {}
};

}  // namespace lumen
