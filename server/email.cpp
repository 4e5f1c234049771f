// The e-mail dialog: descriptions, actions and sending.
#include "server/email.h"

#include "foundation/Base64.h"
#include "server/DODizIdivaviv.h"
#include "server/qorProofXml.h"

namespace {

std::string n(int value) { return std::to_string(value); }

std::string attr(const std::string& text) { return xmlEscape(text); }

std::string root(const std::string& inner) { return "<root>" + inner + "</root>"; }

// An empty id leaves the attribute out, which suits the plain labels. `flags` is raw attribute
// text and must begin with a space, as it is appended directly to the tag. Only `text` goes
// through attr(); the other strings are inserted as they are. A callback also gives the field its
// grey background, and is set for both the changed and the edit event.
std::string textField(const std::string& id, const std::string& flags, int x, int y, int width, int height,
                      const std::string& align, int fontSize, const std::string& text, const std::string& callback)
{
    std::string f = "<textField";
    if (!id.empty())
        f += " id='" + id + "'";
    f += flags;
    f += " x='" + n(x) + "' y='" + n(y) + "' width='" + n(width) + "' height='" + n(height) + "' align='" + align +
         "' color='white' fontSize='" + n(fontSize) + "' text='" + attr(text) + "'";
    if (!callback.empty())
        f += " background='true' backgroundColor='rgb(60%,60%,60%)' changedCallback='" + callback + "' editCallback='" +
             callback + "'";
    return f + "></textField>";
}

// The description has two parts under one root: the clickable box with its colours, and the
// caption laid over its full width. `onClick` is an action that emailCheck() must know by name.
std::string button(int x, int y, const std::string& onClick, int width, const std::string& text)
{
    return root("<VBox x='" + n(x) + "' y='" + n(y) + "' onClick='" + onClick + "' width='" + n(width) +
                "' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
                "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'></VBox>"
                "<textField y='0' height='15' margin='0' width='100%' align='center' color='white' fontSize='13' "
                "text='" +
                attr(text) + "'></textField>");
}

// These two names must match the ids in makeDialogDocument(): setTextValue() finds the input
// fields by group, box and field.
const char* const kGroup = "eMailDialog";
const char* const kBox = "emailLabelsBox";

const char* const kNoRecipient = "The e-mail was not sent: it has no recipient.\n"
                                 "Enter at least one user name in the To field.";

// Whether a recipients text names anyone: something other than the ";" between names and
// blanks.
bool namesAnyone(const std::string& recipients)
{
    // " ; ;" names nobody, while ";bo" does.
    return recipients.find_first_not_of("; \t\r\n") != std::string::npos;
}

} // namespace

// The order of the entries is fixed: makeDialogDocument() pairs them with its ids and types by
// index. Each top-level box adds x and y itself, so a new one must do the same to move with the
// dialog.
std::vector<std::string> qorEmailDialogController::makeDescriptions(const qorEmailViewer& viewer,
                                                                    const qorViewerEmailOptions& o, int x, int y)
{
    std::vector<std::string> d;
    // An invisible box over the whole area. Its escapeButton refers to the cancel button by the id
    // given in makeDialogDocument(), so the two must be renamed together.
    d.push_back(root("<HBox mouseEventsOnInvisible='true' visible='false' x='0' y='0' width='100%' height='100%' "
                     "color='rgba(0%,0%,0%,0%)' fadeEffect='false' returnTrueIfContainsMouseOnMoveEvent='true' "
                     "escapeButton='emailCancelButton'></HBox>"));
    d.push_back(root("<HBox visible='true' x='" + n(x) + "' y='" + n(y) +
                     "' width='470' height='430' align='top' spacing='4' cornerSize='0' shadow='on' shadowSize='10' "
                     "color='rgba(15%,15%,15%,90%)' fadeEffect='false'></HBox>"
                     "<titleBar hideButton='false' draggable='false' text=' EMAIL PROJECT VIEWERS' x='0' y='0' "
                     "width='100%' height='28' align='left' spacing='4' background='rgba(10%,10%,10%,90%)' "
                     "color='rgba(90%,90%,90%,100%)'></titleBar>"));
    const std::string editable = " editable='true'";
    // The input fields share one description, which becomes "emailLabelsBox". Their ids are used
    // again by the three changed actions, and their callback names are the commands that
    // emailCheck() compares. The field coordinates leave out x and y; the box alone carries the
    // dialog's position.
    d.push_back(
        root("<VBox visible='true' x='" + n(x + 5) + "' y='" + n(y + 28) +
             "' width='70' height='55' shadow='off' color='rgba(0,0,0,0)'></VBox>" +
             textField("", "", 0, 15, 70, 22, "right", 12, "To: ", "") +
             textField("toInput", editable, 70, 15, 380, 15, "left", 12, o.recipients, "emailToChanged(?*)") +
             textField("", "", 0, 41, 70, 22, "right", 12, "Subject: ", "") +
             textField("subjectInput", editable, 70, 41, 380, 15, "left", 12, o.subject, "emailSubjectChanged(?*)") +
             textField("contentInput", editable + " multiline='true' centerVertically='false' native='true'", 10, 70,
                       440, 259, "left", 13, o.content, "emailContentChanged(?*)")));
    // The checkbox has no action, so a click on it does not change the options. email() reads its
    // state when the user sends.
    d.push_back(viewer.makeCheckBox("Send a copy to yourself", "", "Send copy to yourself", x + 15, y + 362, 380, 20,
                                    o.copyToSelf));
    d.push_back(root("<HBox x='" + n(x) + "' y='" + n(y + 391) +
                     "' width='470' height='36' shadow='off' color='rgba(15%,15%,15%,100%)'></HBox>"));
    // Both buttons lie on the strip above, which spans y + 391 to y + 427. Cancel covers x + 260
    // to x + 360 and Send x + 370 to x + 460, which leaves 10 between them and 10 to the right
    // edge of the 470 wide dialog.
    d.push_back(button(x + 370, y + 396, "email()", 90, "SEND"));
    d.push_back(button(x + 260, y + 396, "cancelEmail()", 100, viewer.translate("CANCEL")));
    return d;
}

std::string qorEmailDialogController::makeDialogDocument(const qorEmailViewer& viewer,
                                                         const qorViewerEmailOptions& options, int x, int y)
{
    const std::vector<std::string> d = makeDescriptions(viewer, options, x, y);
    // Entry i belongs to description i + 1, because description 0 goes into the groupBox. A new
    // part needs an entry in both arrays, a description at the matching place and a higher loop
    // limit.
    static const char* const ids[] = {"mainBoxEmail",   "emailLabelsBox",   "sendSelf",
                                      "emailLowButton", "emailEmailButton", "emailCancelButton"};
    static const char* const types[] = {"titledObject", "rect", "checkbox", "rect", "rect", "rect"};
    // The descriptions are full of single quotes, which would end the content attribute early.
    // Base64 text has neither quotes nor angle brackets.
    std::string doc = "<root><groupBox id='eMailDialog' content='" + Base64::encode(d[0]) + "' type='emailDialog'/>";
    for (size_t i = 0; i < 6; ++i)
        doc += std::string("<object64 id='") + ids[i] + "' needsAlignment='false' visible='true' content='" +
               Base64::encode(d[i + 1]) + "' type='" + types[i] + "'/>";
    return doc + "</root>";
}

void qorEmailDialogController::openEmailDialog()
{
    // Comes before createGroup(), because the document uses the types "titledObject" and
    // "emailDialog".
    viewer.registerEmailDialogTypes();
    // The offsets -235 and -215 are half of the dialog's 470 by 430, so the percentage marks its
    // centre. With several displays the centre lies at a quarter of the width: for a width of
    // 1000, before any UI scaling, the left edge is at 15 instead of 265.
    const std::string anchor = viewer.displayCount() > 1 ? "25%" : "50%";
    const qorEmailViewport v = viewer.viewport();
    const int x = v.left + viewer.intValueScaled(anchor + "-235", 100, v.right - v.left);
    const int y = v.top + viewer.intValueScaled("50%-215", 100, v.bottom - v.top);

    // Recipients, subject and content are filled anew at each opening, so edits from a cancelled
    // dialog do not come back. copyToSelf is not touched and keeps its last value. Two users "ann"
    // and "bo" give "ann;bo".
    options.recipients.clear();
    for (const std::string& name : viewer.proofUsernames()) {
        if (!options.recipients.empty())
            options.recipients += ";";
        options.recipients += name;
    }
    options.subject = "Information about Lumivane Project :" + viewer.proofName();
    options.content.clear();
    viewer.createGroup(makeDialogDocument(viewer, options, x, y));
}

// Answers whether the command was one of the dialog's own; false leaves it to the caller.
// Arguments after the first are ignored.
bool qorEmailDialogController::emailCheck(const std::string& command, const std::vector<std::string>& arguments)
{
    // A field emptied by the user sends its action with no argument: the empty text, which
    // is stored as any other (kept, the recipients the user erased would still be sent to).
    if (command == "emailToChanged") {
        emailToChanged(arguments.empty() ? std::string() : arguments[0]);
        return true;
    }
    if (command == "emailSubjectChanged") {
        emailSubjectChanged(arguments.empty() ? std::string() : arguments[0]);
        return true;
    }
    if (command == "emailContentChanged") {
        emailContentChanged(arguments.empty() ? std::string() : arguments[0]);
        return true;
    }
    if (command == "cancelEmail") {
        cancelEmail();
        return true;
    }
    if (command == "email") {
        email();
        return true;
    }
    return false;
}

// The text arrives as Base64. The decoded form is stored for email() and written back to the
// field, so that both hold the same text. The subject and content actions work alike.
void qorEmailDialogController::emailToChanged(const std::string& base64Text)
{
    options.recipients = Base64::decode(base64Text);
    viewer.setTextValue(kGroup, kBox, "toInput", options.recipients);
}

void qorEmailDialogController::emailSubjectChanged(const std::string& base64Text)
{
    options.subject = Base64::decode(base64Text);
    viewer.setTextValue(kGroup, kBox, "subjectInput", options.subject);
}

void qorEmailDialogController::emailContentChanged(const std::string& base64Text)
{
    options.content = Base64::decode(base64Text);
    viewer.setTextValue(kGroup, kBox, "contentInput", options.content);
}

// The removal is queued, so the group still exists while the action of its own button runs.
void qorEmailDialogController::cancelEmail() { viewer.addDelayedAction("removeGroup(eMailDialog)"); }

void qorEmailDialogController::email()
{
    // An empty answer means that the checkbox was not found; the stored choice then stands.
    if (const std::optional<bool> selected = viewer.sendSelfSelected())
        options.copyToSelf = *selected;
    const std::string self = viewer.signedInUsername();
    std::string recipients;
    // With the copy wanted and "ann" signed in, "bo" becomes "bo;ann", while a field holding just
    // " ; " becomes "ann". The result is built in a local string, so the stored recipients stay as
    // typed.
    if (namesAnyone(options.recipients)) {
        recipients = options.recipients;
        if (options.copyToSelf && recipients.find(self) == std::string::npos)
            recipients += ";" + self;
    } else if (options.copyToSelf && namesAnyone(self)) {
        // Only the copy: the user alone, with no empty name before theirs.
        recipients = self;
    }
    if (recipients.empty()) {
        // Sent as it is, the mail would go to nobody while the dialog closed as if it had
        // gone: the user is told, and keeps the dialog with what they wrote.
        viewer.alert(kNoRecipient);
        return;
    }
    // Single quotes become double quotes in the stored options themselves, hence the loop over
    // pointers. It runs after the recipient check, so a refused sending leaves the user's text
    // unchanged.
    for (std::string* text : {&options.subject, &options.content})
        for (char& c : *text)
            if (c == '\'')
                c = '"';
    // Read at sending and not at opening, so the mail refers to the proof image that is current
    // now.
    const auto [proofID, proofImageID] = viewer.currentProofImageIDs();
    DODizIdivaviv::wsSendEmail(recipients, proofID, proofImageID, options.subject, options.content);
    viewer.addDelayedAction("removeGroup(eMailDialog)");
}
