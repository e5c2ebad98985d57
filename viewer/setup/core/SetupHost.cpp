/*
 * Sends a page's settings to the recorder as one closed group.
 */
#include "viewer/setup/core/SetupHost.h"

#include "viewer/protocol/ClientCommands.h"

namespace dvr::setup {

void sendGroup(SetupHost& host, const std::vector<Message>& group)
{
    // Set before the first send, so a quick answer finds the flag already up.
    host.setAnswerPending(true);
    for (const Message& setting : group)
        host.send(setting);
    host.send(groupEnd());
}

} // namespace dvr::setup
