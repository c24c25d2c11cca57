// The persistent key-value settings store: integers and texts by key. Changes live in memory
// until Save writes them out, like a store that flushes on request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace lumen {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual bool HasKey(std::string_view key) const = 0;
    /// The default when the key is missing or holds a text.
    virtual int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const = 0;
    /// The default when the key is missing or holds an integer.
    virtual std::string GetString(std::string_view key, std::string_view defaultValue = "") const = 0;
    /// Replaces whatever the key held, of either kind.
    virtual void SetInt(std::string_view key, int32_t value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    /// Makes the current values survive a restart.
    virtual Status Save() = 0;
};

}  // namespace lumen
