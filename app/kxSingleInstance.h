// One program per user: a second start with a session link hands the link to the running
// program (the Linux form of the URL event) over a Unix socket in the per-user folder.
#pragma once

#include <functional>
#include <string>

// Path of the socket the running program listens on.
std::string kxInstanceSocketPath();

// Sends the link to a running program of this user; true when it took it.
bool kxHandOverToRunningInstance(const std::string& link);

// Listens for links from later starts and calls the receiver on the main thread with
// each. False when another program listens already or the socket cannot be made.
bool kxListenForHandedLinks(std::function<void(const std::string&)> receiver);
// Stops listening and removes the socket.
void kxStopListeningForHandedLinks();
