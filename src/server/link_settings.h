// Where the remembered server link lives: the settings store, saved after every change.
// With nothing installed it is kept in memory for the run (tests, tools).
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace lumen {

class LinkSettings {
public:
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual std::optional<std::string> Get(const std::string& key) = 0;
        /// Sets and saves.
        virtual void Set(const std::string& key, const std::string& value) = 0;
        /// Deletes and saves.
        virtual void Delete(const std::string& key) = 0;
    };

    static void Install(std::shared_ptr<Backend> backend);
    static std::optional<std::string> Load(const std::string& key);
    static void Store(const std::string& key, const std::string& value);
    static void Remove(const std::string& key);
};

}  // namespace lumen
