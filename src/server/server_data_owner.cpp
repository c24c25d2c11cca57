/*
 * Holds the installed owner in one static pointer that does not own it and is null at first.
 */
#include "server/server_data_owner.h"

namespace lumen {
namespace {
ServerDataOwner*& Slot() {
    static ServerDataOwner* owner = nullptr;
    return owner;
}
}  // namespace

ServerDataOwner* ServerDataOwner::Installed() { return Slot(); }

void ServerDataOwner::Install(ServerDataOwner* owner) { Slot() = owner; }

void ServerDataOwner::Uninstall(ServerDataOwner* owner) {
    // An owner leaving after another was installed must not clear the newer one.
    if (Slot() == owner) Slot() = nullptr;
}

}  // namespace lumen
