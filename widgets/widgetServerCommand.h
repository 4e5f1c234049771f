// How the widgets send a command to the proof server through the web page: the command's
// own arguments, then the session's ticket of the kind the command wants.
#pragma once

#include "server/DODizIdivaviv.h"
#include "server/kxClientState.h"

#include <cstdint>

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

// What a widget's query takes from the session: the user's company when the widget has none
// yet, and the server administrator's mode unless the user administers a company.
inline void takeSession(int32_t& companyId, bool& serverAdminMode)
{
    const kxClientState::Snapshot session = kxGetClientState().snapshot();
    if (companyId < 0)
        companyId = session.loggedInUserCompany;
    if (!session.isCompanyAdministrator)
        serverAdminMode = session.isServerAdministrator;
}

} // namespace widget_server
