// How the widgets send a command to the proof server through the web page: the command's
// own arguments, then the session's ticket of the kind the command wants.
#pragma once

#include "server/DODizIdivaviv.h"

#include <string>

namespace widget_server {

// Sends `command` with the arguments `add` puts in and then the ticket; the answer runs
// `onAnswer`, a failure runs `failure`.
template <class Arguments>
void send(const std::string& command, const std::string& onAnswer, const std::string& failure, const char* ticket,
          Arguments add)
{
    webServiceCall call(DODizIdivaviv::vi, command, onAnswer, failure, true);
    add(call);
    call.addTicketArgument(ticket);
    call.executeWebService();
}

// For a command that takes the ticket only.
inline void noArguments(webServiceCall&) {}

// The failure script of a command that tells the user which command failed.
inline std::string failedAlert(const std::string& command) { return "alert('" + command + " has failed')"; }

} // namespace widget_server
