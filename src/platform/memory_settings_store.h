// Settings held in memory only (tests, tools); also the base of the file-backed store.
// Safe from any thread.
#pragma once

#include <map>
#include <mutex>
#include <variant>

#include "platform/settings_store.h"

namespace lumen {

class MemorySettingsStore : public SettingsStore {
public:
    using Value = std::variant<int32_t, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

    bool HasKey(std::string_view key) const override;
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const override;
    void SetInt(std::string_view key, int32_t value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    /// Nothing to write: counts the calls, for tests that check a flush happened.
    Status Save() override;

    int saveCount() const;
    Values Snapshot() const;

protected:
    void Replace(Values values);

private:
    mutable std::mutex mutex_;
    Values values_;
    int saveCount_ = 0;
};

}  // namespace lumen
