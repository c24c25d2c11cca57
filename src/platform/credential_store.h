// Protected storage of named secrets (the account password under "password"). Secrets are never
// logged; failures name the secret, not its value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace lumen {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    virtual std::optional<std::string> Get(std::string_view name) const = 0;
    /// Stored at once.
    virtual Status Set(std::string_view name, std::string_view secret) = 0;
    /// A missing name is not an error.
    virtual Status Delete(std::string_view name) = 0;
};

}  // namespace lumen
