/*
 * Keeps settings in a map from key to either an integer or a string. Each method takes the mutex
 * once and calls no other locking method, since the mutex is not recursive. Changes take effect in
 * the map at once; Save only counts.
 */
#include "platform/memory_settings_store.h"

namespace lumen {

bool MemorySettingsStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

int32_t MemorySettingsStore::GetInt(std::string_view key, int32_t defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // A value stored as a string is not converted: after SetString("a", "5"), GetInt("a", 1)
    // returns 1.
    if (const int32_t* v = std::get_if<int32_t>(&it->second)) return *v;
    return defaultValue;
}

std::string MemorySettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(defaultValue);
}

void MemorySettingsStore::SetInt(std::string_view key, int32_t value) {
    std::lock_guard lock(mutex_);
    // Replaces a value of either type, so a key holds one type at a time.
    values_.insert_or_assign(std::string(key), value);
}

void MemorySettingsStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::string(value));
}

void MemorySettingsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

void MemorySettingsStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
}

Status MemorySettingsStore::Save() {
    std::lock_guard lock(mutex_);
    ++saveCount_;
    return Ok{};
}

int MemorySettingsStore::saveCount() const {
    std::lock_guard lock(mutex_);
    return saveCount_;
}

MemorySettingsStore::Values MemorySettingsStore::Snapshot() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, which the caller can walk without the lock.
    return values_;
}

void MemorySettingsStore::Replace(Values values) {
    std::lock_guard lock(mutex_);
    // Swaps in the whole set under one lock, so readers see the old values or the new, never a
    // mix; saveCount_ stays.
    values_ = std::move(values);
}

}  // namespace lumen
