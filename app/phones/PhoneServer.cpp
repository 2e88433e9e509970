#include "app/phones/PhoneServer.h"

#include "app/platform/QtPreferences.h"

namespace lumetra {

PhoneServer& PhoneServer::shared()
{
    static PhoneServer* server = new PhoneServer;
    return *server;
}

bool PhoneServer::isEnabled() const { return QtPreferences::shared().store().boolean("phones.enabled").value_or(false); }

bool PhoneServer::isRemoteEnabled() const
{
    return QtPreferences::shared().store().boolean("remote.enabled").value_or(false);
}

} // namespace lumetra
