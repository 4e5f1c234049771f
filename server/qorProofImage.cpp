// Notes, sign-offs and proof images: the stored fragments and the page calls.
#include "server/qorProofImage.h"

#include "foundation/Base64.h"
#include "foundation/MiscServices.h"
#include "foundation/mediaClock.h"
#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "server/qorProofXml.h"
#include "server/qorServerPrefs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string emptyFragment(const std::string& root) { return "<" + root + "></" + root + ">"; }

// Numbers in the snapshot: general notation, six significant digits, no trailing zeros.
std::string number(float value)
{
    // The longest text a float can give in this notation, such as -3.40282e+38, has twelve
    // characters, so nothing is cut at 32.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(value));
    return buf;
}

// Four numbers with bare commas between them, the form the sscanf pattern in parseFxData reads
// back: {0, 0.5, 0, 1} becomes 0,0.5,0,1.
std::string joinRotation(const std::array<float, 4>& r)
{
    return number(r[0]) + "," + number(r[1]) + "," + number(r[2]) + "," + number(r[3]);
}

// Looks at direct children and no deeper. A null parent counts as one without children, so a
// missing root can be passed straight in.
xmlNodePtr firstChild(xmlNodePtr parent, const std::string& element)
{
    for (xmlNodePtr node = parent ? parent->children : nullptr; node; node = node->next)
        if (proofXml::isElement(node, element.c_str()))
            return node;
    return nullptr;
}

// A channel component 0..1 as an 8-bit value, the fraction dropped.
int toByte(float v)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // as 0 instead of reaching the integer conversion.
    if (!(v > 0.0f))
        return 0;
    // Tested before the multiplication, so an infinite or huge value is never converted to int,
    // which would be undefined.
    if (v >= 1.0f)
        return 255;
    // A hair above the product so that a value read back from a stored byte gives that byte.
    return std::min(255, static_cast<int>(static_cast<double>(v) * 255.0 + 1e-4));
}

// Names in a server list such as viewedBy: separated by commas or vertical bars.
bool listHasName(const std::string& list, const std::string& name)
{
    std::string current;
    // Spaces and tabs around a name do not count, those inside it do. A piece of blanks alone
    // becomes empty and would match an empty name, so callers rule that out first.
    auto matches = [&](std::string piece) {
        const size_t b = piece.find_first_not_of(" \t");
        const size_t e = piece.find_last_not_of(" \t");
        piece = b == std::string::npos ? "" : piece.substr(b, e - b + 1);
        return piece == name;
    };
    for (const char c : list) {
        if (c == ',' || c == '|') {
            if (matches(current))
                return true;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last name has no separator after it and is still in `current` when the loop ends.
    return matches(current);
}

// The queue a proof's changes wait in: its session's when it has one, otherwise its own; made
// when it is first asked for.
template <class Queue>
Queue& madeOnFirstUse(std::shared_ptr<Queue>& queue)
{
    if (!queue)
        queue = std::make_shared<Queue>();
    return *queue;
}

using NoteList = std::vector<std::shared_ptr<qorProofNote>>;

// The note or the reply to a note of `notes` that has the id; null when none has it.
std::shared_ptr<qorProofNote> noteOrReplyWithID(const NoteList& notes, int32_t id)
{
    // Searches two levels, the notes and their direct replies, and returns the first match in list
    // order.
    for (const auto& note : notes) {
        if (note->NoteID == id)
            return note;
        for (const auto& reply : note->replies)
            if (reply->NoteID == id)
                return reply;
    }
    return nullptr;
}

// Takes the note (with its replies) or the reply that has the id out of `notes`, which
// `beforeErase` sees first; false when none has it.
template <class BeforeErase>
bool eraseNoteOrReply(NoteList& notes, int32_t id, BeforeErase beforeErase)
{
    for (auto it = notes.begin(); it != notes.end(); ++it) {
        if ((*it)->NoteID == id) {
            // This copy keeps the note alive while the callback runs and until the erase is done.
            // The callback comes first because it still needs the note with its replies in place.
            // The erase invalidates the iterator, hence the immediate return.
            const std::shared_ptr<qorProofNote> note = *it;
            beforeErase(*note);
            notes.erase(it);
            return true;
        }
        auto& replies = (*it)->replies;
        for (auto r = replies.begin(); r != replies.end(); ++r)
            if ((*r)->NoteID == id) {
                // Held for the same reason as a top-level note above. Only this one reply leaves
                // its parent's list.
                const std::shared_ptr<qorProofNote> reply = *r;
                beforeErase(*reply);
                replies.erase(r);
                return true;
            }
    }
    return false;
}

} // namespace

// ---- qorProofNoteBase ---------------------------------------------------------------

qorProofNoteBase::qorProofNoteBase()
{
    // Both dates hold the same moment in two spellings: in createDate each T becomes a space and a
    // closing Z is dropped, so an ending of T10:20:30Z turns into a space and 10:20:30.
    modDate = MiscServices::getCurrentDateTime();
    createDate = modDate;
    std::replace(createDate.begin(), createDate.end(), 'T', ' ');
    if (!createDate.empty() && createDate.back() == 'Z')
        createDate.pop_back();
}

// Parses the stored fragment afresh on each call. Unreadable markup, a missing section and a
// missing text element all give an empty string, so a caller cannot tell them from a text that is
// really empty.
std::string qorProofNoteBase::getText(const std::string& tag, const std::string& section) const
{
    myXmlDoc doc;
    if (!proofXml::load(doc, markupXML))
        return "";
    xmlNodePtr sectionNode = proofXml::findElement(proofXml::root(doc), section.c_str());
    xmlNodePtr textNode = sectionNode ? proofXml::findElement(sectionNode->children, tag.c_str()) : nullptr;
    if (!textNode)
        return "";
    // libxml2 hands out an allocated copy here. It is copied into the string before xmlFree
    // releases it, and a null result becomes an empty text.
    xmlChar* content = xmlNodeGetContent(textNode);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Replaces the text of `tag` inside `section`, adding the text element when the section lacks it.
// The section itself is not created: when it is not found, the text is not stored and only the
// effects step at the end runs.
void qorProofNoteBase::setText(const std::string& text, const std::string& tag, const std::string& section)
{
    // Without a root element there would be nothing to parse. The derived constructors choose the
    // root's name through markupRoot.
    if (markupXML.empty())
        markupXML = emptyFragment(markupRoot);
    // Edited as a tree, so the text can never end the element or add markup of its own.
    myXmlDoc doc;
    xmlNodePtr rootNode = proofXml::load(doc, markupXML) ? proofXml::root(doc) : nullptr;
    xmlNodePtr sectionNode = proofXml::findElement(rootNode, section.c_str());
    if (sectionNode) {
        xmlNodePtr textNode = proofXml::findElement(sectionNode->children, tag.c_str());
        if (!textNode) {
            // A new text element comes first in its section.
            textNode = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>(tag.c_str()));
            if (textNode && sectionNode->children)
                xmlAddPrevSibling(sectionNode->children, textNode);
            else if (textNode)
                xmlAddChild(sectionNode, textNode);
        }
        // A character XML cannot hold (a control character, a broken UTF-8 byte) would be
        // written out as is and leave a fragment nothing can read again, losing every other
        // field with it: it is kept as U+FFFD.
        proofXml::setTextContent(textNode, xmlCharactersOnly(text));
        // Written back while `doc` still exists, since rootNode belongs to it and is gone with it.
        markupXML = proofXml::serialize(doc, rootNode);
    }
    // Has to follow the write above: the note's version parses markupXML again and stores its own
    // result there, so running it earlier would let the line above overwrite the snapshot.
    insertFxData();
}

// Reads an attribute of a direct child of the root, the place setProperty writes to. The result is
// empty when the markup cannot be read or the child or attribute is missing.
std::string qorProofNoteBase::getProperty(const std::string& element, const std::string& attribute) const
{
    myXmlDoc doc;
    if (!proofXml::load(doc, markupXML))
        return "";
    std::string value;
    proofXml::attribute(firstChild(proofXml::root(doc), element), attribute.c_str(), value);
    return value;
}

// Unlike setText, this creates the element it needs. On an empty sign-off, setStatus("Approved")
// leads to a signoff root with one status child whose name attribute is Approved.
void qorProofNoteBase::setProperty(const std::string& value, const std::string& element, const std::string& attribute)
{
    if (markupXML.empty())
        markupXML = emptyFragment(markupRoot);
    myXmlDoc doc;
    // Markup that cannot be parsed is left exactly as it is, and the new value is not stored.
    if (!proofXml::load(doc, markupXML))
        return;
    xmlNodePtr rootNode = proofXml::root(doc);
    xmlNodePtr child = firstChild(rootNode, element);
    if (!child)
        child = xmlNewChild(rootNode, nullptr, reinterpret_cast<const xmlChar*>(element.c_str()), nullptr);
    if (!child)
        return;
    // As for texts: what XML cannot hold is kept as U+FFFD, so the fragment stays readable.
    const std::string held = xmlCharactersOnly(value);
    // Replaces the attribute if the child already has it and adds it otherwise, so repeated calls
    // leave a single value.
    xmlSetProp(child, reinterpret_cast<const xmlChar*>(attribute.c_str()),
               reinterpret_cast<const xmlChar*>(held.c_str()));
    markupXML = proofXml::serialize(doc, rootNode);
}

// Compares the identifying numbers, the modification date, the deleted mark, the markup and the
// status. createDate and noteType take no part, nor do a note's replies, so two notes that differ
// in their replies alone are equal here. Effects settings count only as far as the markup holds
// them.
bool qorProofNoteBase::operator==(const qorProofNoteBase& other) const
{
    return NoteID == other.NoteID && ParentNoteID == other.ParentNoteID && ObjectID == other.ObjectID &&
           noteNumber == other.noteNumber && modDate == other.modDate && deleted == other.deleted &&
           markupXML == other.markupXML && signoffStatus == other.signoffStatus;
}

// ---- qorProofNote --------------------------------------------------------------------

qorProofNote::qorProofNote()
{
    // markupRoot does more than name the root of a new fragment: wsUpdateNote also tells notes
    // from sign-offs by it.
    noteType = "pageNote";
    markupRoot = "markup";
}

// Writes the effects fields into the markup as a snapshot element, the reverse of parseFxData.
// Nothing changes for a note without effects, or when the markup cannot be read or has a root
// other than markup.
void qorProofNote::insertFxData()
{
    if (!isFx)
        return;
    myXmlDoc doc;
    xmlNodePtr rootNode = proofXml::load(doc, markupXML) ? proofXml::root(doc) : nullptr;
    if (!proofXml::isElement(rootNode, "markup"))
        return;
    // Made outside the tree. It becomes the document's to free once it is linked in below, and
    // each path from here on links it in.
    xmlNodePtr snapshot = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("snapshot"));
    if (!snapshot)
        return;
    // Numbers pass through number(), so a zoom of 1.5 is stored as 1.5 and digits past the sixth
    // are lost when the fields are read back.
    const std::pair<const char*, std::string> attributes[] = {
        {"type", "fx"},
        {"environment", environment},
        {"zoom", number(zoom)},
        {"curvature", number(curvature)},
        {"object_rotation", joinRotation(object_rotation)},
        {"camera_rotation", joinRotation(camera_rotation)},
    };
    for (const auto& [name, value] : attributes)
        xmlSetProp(snapshot, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(value.c_str()));
    // The snapshot the reader takes (the first effects one) is replaced in place.
    xmlNodePtr existing = nullptr;
    for (xmlNodePtr node = rootNode->children; node && !existing; node = node->next)
        if (proofXml::isElement(node, "snapshot") && proofXml::stringProp(node, "type", "") == "fx")
            existing = node;
    if (existing) {
        // xmlReplaceNode only unlinks the old node. It then belongs to no document, so it has to
        // be freed here or it would leak.
        xmlReplaceNode(existing, snapshot);
        xmlFreeNode(existing);
    } else {
        xmlAddChild(rootNode, snapshot);
    }
    markupXML = proofXml::serialize(doc, rootNode);
}

// Fills the effects fields from the first snapshot of type fx. An attribute that is absent leaves
// its field as it was, and when there is no such snapshot nothing changes, isFx included: an
// earlier true is not reset.
void qorProofNote::parseFxData()
{
    myXmlDoc doc;
    if (!proofXml::load(doc, markupXML))
        return;
    xmlNodePtr rootNode = proofXml::root(doc);
    if (!proofXml::isElement(rootNode, "markup"))
        return;
    for (xmlNodePtr node = rootNode->children; node; node = node->next) {
        if (!proofXml::isElement(node, "snapshot") || proofXml::stringProp(node, "type", "") != "fx")
            continue;
        std::string value;
        if (proofXml::attribute(node, "environment", value))
            environment = value;
        // Text that does not begin with a number gives 0, not the previous zoom.
        if (proofXml::attribute(node, "zoom", value))
            zoom = std::strtof(value.c_str(), nullptr);
        if (proofXml::attribute(node, "curvature", value))
            curvature = std::strtof(value.c_str(), nullptr);
        for (auto [attr, target] :
             {std::pair{"object_rotation", &object_rotation}, std::pair{"camera_rotation", &camera_rotation}}) {
            if (!proofXml::attribute(node, attr, value))
                continue;
            // Starts at zero because sscanf stops at the first part it cannot read: a value of
            // 0.5,1 gives {0.5, 1, 0, 0} rather than uninitialised numbers.
            float r[4] = {0, 0, 0, 0};
            std::sscanf(value.c_str(), "%f,%f,%f,%f", &r[0], &r[1], &r[2], &r[3]);
            for (int i = 0; i < 4; ++i)
                (*target)[i] = r[i];
        }
        // Later effects snapshots are not looked at. insertFxData replaces the first one too, so
        // reading and writing concern the same element.
        isFx = true;
        return;
    }
}

// ---- qorProofSignoff -----------------------------------------------------------------

qorProofSignoff::qorProofSignoff()
{
    noteType = "pageSignoff";
    markupRoot = "signoff";
}

// The status is kept twice, in the markup and in signoffStatus, and the calls to the page send
// both. Changing it through this method keeps the two in step.
void qorProofSignoff::setStatus(const std::string& status)
{
    setProperty(status, "status", "name");
    signoffStatus = status;
}

qorVector3 qorProofSignoff::getStatusColor() const
{
    // "0x" and six hexadecimal digits; anything else is a damaged value: black.
    const std::string color = getProperty("status", "color");
    qorVector3 out;
    if (color.size() < 8)
        return out;
    float rgb[3];
    for (int i = 0; i < 3; ++i) {
        // Two digits for each channel, after the two leading characters: in 0xdb0707 the first
        // pair is d = 13 and b = 11, so red is 13 * 16 + 11 = 219, or 219/255.
        const int hi = hexDigit(color[2 + i * 2]);
        const int lo = hexDigit(color[3 + i * 2]);
        // One bad digit discards the whole colour, so channels already read are not mixed with
        // missing ones.
        if (hi < 0 || lo < 0)
            return qorVector3{};
        rgb[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return qorVector3{rgb[0], rgb[1], rgb[2]};
}

// toByte keeps each channel within 0 to 255, so each takes exactly two digits and the text is the
// eight characters getStatusColor expects. A grey of 0.7 gives 178 for each channel and is stored
// as 0xb2b2b2.
void qorProofSignoff::setStatusColor(const qorVector3& color)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02x%02x%02x", toByte(color.x), toByte(color.y), toByte(color.z));
    setProperty(buf, "status", "color");
}

// Changes this object alone; the server hears of it when the sign-off is sent. The status name
// stays, so an approved sign-off made void still says Approved in signoffStatus.
void qorProofSignoff::setVoid()
{
    // setProperty works on children of the root, so the mark goes on a signoff element inside the
    // signoff root, and getProperty with the same names finds it there.
    setProperty("true", "signoff", "void");
    setStatusColor(qorVector3{0.7f, 0.7f, 0.7f});
    isVoid = true;
}

// The match is exact, letter case included. Any other status gets the default colour. setStatus
// does not call this, so the colour has to be set separately with setStatusColor.
qorVector3 qorProofSignoff::colorForStatus(const std::string& status)
{
    if (status == "Approved")
        return {50 / 255.0f, 199 / 255.0f, 8 / 255.0f};
    if (status == "Rejected")
        return {219 / 255.0f, 7 / 255.0f, 7 / 255.0f};
    if (status == "OK with Changes")
        return {223 / 255.0f, 220 / 255.0f, 0.0f};
    return {};
}

// ---- qorProofImage -------------------------------------------------------------------

qorProofImage::qorProofImage(std::shared_ptr<qorProofLink> owner) : instance(std::move(owner)) {}

// An image without an instance drops the script silently. Callers therefore do not learn whether
// anything was sent.
void qorProofImage::run(const std::string& script)
{
    if (instance)
        instance->callJavaScriptV6(script);
}

// The note joins the queue and the image before anything is sent. The queue refers to it weakly,
// so the image's own list is what keeps it alive. It goes out now only when no earlier addition is
// still waiting for its id; otherwise its turn comes through receivedNewNoteIDFromServer.
void qorProofImage::addNewNote(std::shared_ptr<qorProofNote> note)
{
    if (!note)
        return;
    pendingAdditions().addNote(note, appendNoteCall(*note));
    addNote(note);
    sendWaitingAddition(mediaClockSeconds());
}

// Sign-offs share the queue with notes because an id comes back without saying what it is for.
// Only the common order of sending tells which item it answers.
void qorProofImage::addNewSignoff(std::shared_ptr<qorProofSignoff> signoff)
{
    if (!signoff)
        return;
    pendingAdditions().addSignoff(signoff, appendNoteCall(*signoff));
    addSignoff(signoff);
    sendWaitingAddition(mediaClockSeconds());
}

// For an item the image already holds, so it is queued but not added again. The `true` marks it as
// already reported unsaved: overdue() will not report it a second time, and its id counts as a
// late save. `now` is compared with stored send times, so it must come from the same clock as
// mediaClockSeconds. The note must not be null.
void qorProofImage::sendNoteAgain(const std::shared_ptr<qorProofNote>& note, double now)
{
    pendingAdditions().addNote(note, appendNoteCall(*note), true);
    sendWaitingAddition(now);
}

void qorProofImage::sendSignoffAgain(const std::shared_ptr<qorProofSignoff>& signoff, double now)
{
    pendingAdditions().addSignoff(signoff, appendNoteCall(*signoff), true);
    sendWaitingAddition(now);
}

// Sends one script at most, and none while the last one sent is unanswered, so it can be called
// whenever the front of the queue may have changed.
void qorProofImage::sendWaitingAddition(double now)
{
    if (const std::optional<std::string> script = pendingAdditions().nextToSend(now))
        run(*script);
}

// A ParentNoteID of -1 marks a top-level note. A reply is attached to the top-level note with that
// id, which must already be in the list: parents have to be added before their replies, and a
// reply whose parent is not found is not kept.
void qorProofImage::addNote(std::shared_ptr<qorProofNote> note)
{
    if (!note)
        return;
    if (note->ParentNoteID == -1) {
        notes.push_back(std::move(note));
        return;
    }
    for (const auto& top : notes) {
        if (top->NoteID == note->ParentNoteID) {
            top->replies.push_back(std::move(note));
            return;
        }
    }
}

void qorProofImage::addSignoff(std::shared_ptr<qorProofSignoff> signoff)
{
    if (signoff)
        signoffs.push_back(std::move(signoff));
}

// Encoded twice. The markup is Base64 inside its attribute, and the whole element is Base64 again
// as the script argument, which therefore contains no quote that could end the script's string.
// There is no NoteID, since the server's answer brings it.
std::string qorProofImage::appendNoteCall(const qorProofNoteBase& item) const
{
    const std::string xml = "<note ParentNoteID='" + std::to_string(item.ParentNoteID) + "' ObjectID='" +
                            std::to_string(item.ObjectID) + "' noteType='" + xmlEscape(item.noteType) +
                            "' markupXML='" + Base64::encode(item.markupXML) + "' signoffStatus='" +
                            xmlEscape(item.signoffStatus) + "'/>";
    return "appendImageNote(" + std::to_string(proofID) + ",'" + Base64::encode(xml) + "');";
}

// Sends at once and leaves no place in the queue, unlike addNewNote.
void qorProofImage::wsAddNote(const qorProofNoteBase& item) { run(appendNoteCall(item)); }

// Takes the fields one by one rather than a note, so that wsResendNoteUpdate can combine
// remembered markup with the note's current other fields.
void qorProofImage::sendNoteUpdate(int32_t noteID, int32_t objectID, const std::string& noteType,
                                   const std::string& markupXML, const std::string& signoffStatus)
{
    const std::string xml = "<note NoteID='" + std::to_string(noteID) + "' ObjectID='" + std::to_string(objectID) +
                            "' noteType='" + xmlEscape(noteType) + "' markupXML='" + Base64::encode(markupXML) +
                            "' signoffStatus='" + xmlEscape(signoffStatus) + "'/>";
    run("updateImageNote(" + std::to_string(proofID) + ",'" + Base64::encode(xml) + "');");
}

// Sends a change by one of three ways. A note still waiting for its id hands the change to the
// queue. A sign-off, or an item without a positive id, is sent and not followed up. Any other note
// is sent, recorded in pendingUpdates and then checked against the server's notes.
void qorProofImage::wsUpdateNote(const qorProofNoteBase& item)
{
    // A new note without its id yet cannot be updated on the server: what the user wrote goes
    // with the note, or after it once its id has come.
    if (item.markupRoot != "signoff" && pendingAdditions().changedWhileWaiting(item, appendNoteCall(item)))
        return;
    sendNoteUpdate(item.NoteID, item.ObjectID, item.noteType, item.markupXML, item.signoffStatus);
    // The server's notes say whether a note's change arrived; a sign-off's are not in them.
    // Told apart by their roots, not their types: the items come from more than one module.
    if (item.markupRoot == "signoff" || item.NoteID <= 0)
        return;
    // Recorded before the refresh is requested, so that reconcile finds the entry when the
    // server's notes arrive and does not let an older copy replace the change.
    pendingUpdates().sent(proofImageID, item, mediaClockSeconds());
    run("refreshImageNotes(" + std::to_string(proofImageID) + ");");
}

// Sends the markup remembered in the update, not the note's present one. It does not record the
// sending again, because due() has already restarted the entry's time. False means that the image
// no longer holds the note and nothing was sent.
bool qorProofImage::wsResendNoteUpdate(const qorPendingUpdates::Update& update)
{
    const auto note = getProofNoteForID(update.noteID);
    if (!note)
        return false;
    sendNoteUpdate(note->NoteID, note->ObjectID, note->noteType, update.markupXML, note->signoffStatus);
    run("refreshImageNotes(" + std::to_string(proofImageID) + ");");
    return true;
}

// Tells the server only; taking the note out of the list is the caller's part. With note 7, reply
// 8 and a second reply still waiting for its id, the call names 7 and 8, and the queue deals with
// the third.
void qorProofImage::wsDeleteNoteAndReplies(const qorProofNote& note)
{
    // One still waiting for its id has only a temporary one here, which the server knows no
    // note by (or another note): it goes from the queue, or is deleted once its id has come.
    std::vector<int32_t> ids;
    if (!pendingAdditions().deletedWhileWaiting(note))
        ids.push_back(note.NoteID);
    for (const auto& reply : note.replies)
        if (!pendingAdditions().deletedWhileWaiting(*reply))
            ids.push_back(reply->NoteID);
    // When all of them were still waiting, there is no id the server knows, and no call is made.
    if (!ids.empty())
        run(deleteNotesCall(ids));
}

std::string qorProofImage::deleteNotesCall(const std::vector<int32_t>& ids) const
{
    std::string xml = "<root>";
    for (const int32_t id : ids)
        xml += "<id value='" + std::to_string(id) + "'/>";
    xml += "</root>";
    return "deleteImageNotes(" + std::to_string(proofID) + ",'" + Base64::encode(xml) + "');";
}

// The server call is made from the callback, while the note and its replies are still in the list.
// An unknown id does nothing. For a reply, that reply is deleted and its parent stays.
void qorProofImage::deleteNoteForID(int32_t id)
{
    eraseNoteOrReply(notes, id, [this](const qorProofNote& note) { wsDeleteNoteAndReplies(note); });
}

// Local only, with no call to the server.
void qorProofImage::deleteSignoffForID(int32_t id)
{
    const auto it = std::find_if(signoffs.begin(), signoffs.end(), [id](const auto& s) { return s->NoteID == id; });
    if (it != signoffs.end())
        signoffs.erase(it);
}

std::shared_ptr<qorProofNote> qorProofImage::getProofNoteForID(int32_t id) const
{
    return noteOrReplyWithID(notes, id);
}

std::shared_ptr<qorProofSignoff> qorProofImage::getProofSignoffForID(int32_t id) const
{
    for (const auto& signoff : signoffs)
        if (signoff->NoteID == id)
            return signoff;
    return nullptr;
}

// Gives the new id to the addition it answers, then catches up on what happened to that item
// meanwhile. take() has to come first: it removes the entry from the queue, so a wsUpdateNote from
// here is sent as a real update instead of being held back again.
void qorProofImage::receivedNewNoteIDFromServer(int32_t id)
{
    // The oldest addition still waiting, on whichever image of the proof it was made, is
    // the one this id answers.
    const qorPendingAdditions::Answer answered = pendingAdditions().take();
    if (answered.forSignoff) {
        if (answered.signoff && instance)
            instance->assignProofSignoffID(*answered.signoff, id);
        // Set even when the sign-off itself is gone by now, since the server has stored one all
        // the same.
        lockCheckPending = true;
    } else if (answered.note && instance) {
        instance->assignProofNoteID(*answered.note, id);
    }
    // What the user wrote in the note while its id was on its way; a note deleted meanwhile
    // is deleted under its id.
    if (answered.note && answered.changedSinceSent && answered.note->NoteID == id)
        wsUpdateNote(*answered.note);
    // A deleted note was detached from its entry, so answered.note is null and neither the
    // assignment nor the update above ran. If the id is 42, the server is simply told to delete
    // 42.
    if (answered.deleted)
        run(deleteNotesCall({id}));
    run("calculateSignoffsAndUpdate(" + std::to_string(proofID) + ");");
    // The one sent is answered: the next one's turn.
    sendWaitingAddition(mediaClockSeconds());
}

qorPendingAdditions& qorProofImage::pendingAdditions()
{
    return madeOnFirstUse(instance ? instance->mAdditions : mOwnAdditions);
}

qorPendingUpdates& qorProofImage::pendingUpdates()
{
    // One set serves all images of an instance, which is why each update carries its proofImageID.
    return madeOnFirstUse(instance ? instance->mUpdates : mOwnUpdates);
}

// The counterpart of deleteNoteForID that does not tell the server. Entries in the queues are left
// as they are.
bool qorProofImage::removeNoteLocally(int32_t id)
{
    return eraseNoteOrReply(notes, id, [](const qorProofNote&) {});
}

// ---- qorPendingUpdates ------------------------------------------------------------------

void qorPendingUpdates::sent(int32_t proofImageID, const qorProofNoteBase& note, double now)
{
    // One entry for each note: a second change replaces the remembered markup and restarts the
    // wait. toldUnsaved is left alone, so a note already reported unsaved is still counted when it
    // finally arrives.
    for (Update& update : mUpdates) {
        if (update.proofImageID == proofImageID && update.noteID == note.NoteID) {
            update.markupXML = note.markupXML;
            update.sentAt = now;
            return;
        }
    }
    mUpdates.push_back({proofImageID, note.NoteID, note.markupXML, now, false});
}

// Compares freshly read server notes with the changes still unconfirmed. If the user wrote A and
// the server still has B, A is put into the server's note and the entry stays; when a later
// reading has A, the entry goes. It also goes when the note is no longer there. The notes passed
// in are modified, so this belongs before they are put to use.
void qorPendingUpdates::reconcile(int32_t proofImageID, const std::vector<std::shared_ptr<qorProofNote>>& serverNotes)
{
    for (auto it = mUpdates.begin(); it != mUpdates.end();) {
        if (it->proofImageID != proofImageID) {
            ++it;
            continue;
        }
        const auto note = noteOrReplyWithID(serverNotes, it->noteID);
        if (note && note->markupXML != it->markupXML) {
            // Not there yet (or overtaken by an older copy): the user's change stays.
            note->markupXML = it->markupXML;
            // The effects fields came from the markup just overwritten and have to be read again
            // from the new one.
            note->parseFxData();
            ++it;
            continue;
        }
        // Counted only if the user was told it was unsaved, so that the good news follows only the
        // bad.
        if (note && it->toldUnsaved)
            ++mSavedAfterRetry;
        it = mUpdates.erase(it);
    }
}

// Returns the updates unconfirmed for kAnswerSeconds or longer and restarts their wait, so each
// comes up again after another full interval until reconcile or forget removes it.
std::vector<qorPendingUpdates::Update> qorPendingUpdates::due(double now)
{
    std::vector<Update> out;
    for (Update& update : mUpdates) {
        if (now - update.sentAt < kAnswerSeconds)
            continue;
        // Copied before the two changes below. The caller thus sees toldUnsaved as it was: false
        // the first time an update is due, true on later rounds.
        out.push_back(update);
        update.sentAt = now;
        update.toldUnsaved = true;
    }
    return out;
}

void qorPendingUpdates::forget(int32_t proofImageID, int32_t noteID)
{
    mUpdates.erase(
        std::remove_if(mUpdates.begin(), mUpdates.end(),
                       [&](const Update& u) { return u.proofImageID == proofImageID && u.noteID == noteID; }),
        mUpdates.end());
}

size_t qorPendingUpdates::takeSavedAfterRetry()
{
    // Read and cleared together, so each late save is reported once.
    const size_t saved = mSavedAfterRetry;
    mSavedAfterRetry = 0;
    return saved;
}

// ---- qorPendingAdditions ----------------------------------------------------------------

void qorPendingAdditions::addNote(const std::shared_ptr<qorProofNote>& note, std::string script, bool toldUnsaved)
{
    Entry entry;
    // A weak reference: the queue does not keep the note alive, and a note let go elsewhere leaves
    // an entry that has expired.
    entry.note = note;
    entry.script = std::move(script);
    entry.told = toldUnsaved;
    mEntries.push_back(std::move(entry));
}

void qorPendingAdditions::addSignoff(const std::shared_ptr<qorProofSignoff>& signoff, std::string script,
                                     bool toldUnsaved)
{
    Entry entry;
    entry.signoff = signoff;
    // Stored separately because an expired pointer no longer shows which kind of item the entry
    // was for.
    entry.forSignoff = true;
    entry.script = std::move(script);
    entry.told = toldUnsaved;
    mEntries.push_back(std::move(entry));
}

std::optional<std::string> qorPendingAdditions::nextToSend(double now)
{
    // Done first, because a front entry that was sent and never answered would otherwise block the
    // rest.
    takeOutPastPlaces(now);
    // Only the front is ever sent: the one sent is answered (or given up) before the next goes.
    while (!mEntries.empty() && !mEntries.front().sent && mEntries.front().note.expired() &&
           mEntries.front().signoff.expired())
        mEntries.pop_front();
    // With A sent and B behind it, nothing is returned until A is answered through take() or its
    // place is given up.
    if (mEntries.empty() || mEntries.front().sent)
        return std::nullopt;
    Entry& entry = mEntries.front();
    // The entry stays in the queue after sending. Its place is what links the next id to it.
    entry.sent = true;
    entry.sentAt = now;
    return entry.script;
}

qorPendingAdditions::Answer qorPendingAdditions::take()
{
    Answer answer;
    // An id while nothing is sent answers no addition waiting: none is given it.
    if (mEntries.empty() || !mEntries.front().sent)
        return answer;
    // A copy, since pop_front destroys the entry. The locks below then hold the item for the
    // caller, or give null if it is gone.
    const Entry entry = mEntries.front();
    mEntries.pop_front();
    answer.forSignoff = entry.forSignoff;
    answer.late = entry.told;
    answer.note = entry.note.lock();
    answer.signoff = entry.signoff.lock();
    answer.changedSinceSent = entry.changedSinceSent;
    answer.deleted = entry.deleted;
    if (answer.late && answer.note)
        ++mSavedLateNotes;
    if (answer.late && answer.signoff)
        ++mSavedLateSignoffs;
    return answer;
}

// True means the caller must not send an update of its own. Notes are matched by address, because
// the id they carry here is temporary.
bool qorPendingAdditions::changedWhileWaiting(const qorProofNoteBase& note, std::string script)
{
    for (Entry& entry : mEntries) {
        if (entry.forSignoff || entry.note.lock().get() != &note)
            continue;
        // A script not yet sent is replaced by one with the new text, so a single call carries
        // everything. One already sent cannot be changed: the flag makes
        // receivedNewNoteIDFromServer send an update once the id is known.
        if (entry.sent)
            entry.changedSinceSent = true;
        else
            entry.script = std::move(script);
        return true;
    }
    // Taken out to be sent again: it goes as it is then.
    return std::any_of(mToSend.notes.begin(), mToSend.notes.end(),
                       [&](const std::shared_ptr<qorProofNote>& one) { return one.get() == &note; });
}

// True means the queue has dealt with the deletion and the caller has no id to send. An unsent
// note just leaves the queue, and the server never hears of it.
bool qorPendingAdditions::deletedWhileWaiting(const qorProofNoteBase& note)
{
    for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
        if (it->forSignoff || it->note.lock().get() != &note)
            continue;
        if (!it->sent) {
            mEntries.erase(it);
            return true;
        }
        // Its place stays: the id that comes is this note's, not the next addition's.
        it->note.reset();
        it->deleted = true;
        // An update for a note about to be deleted would be pointless.
        it->changedSinceSent = false;
        return true;
    }
    auto& toSend = mToSend.notes;
    const auto it = std::find_if(toSend.begin(), toSend.end(),
                                 [&](const std::shared_ptr<qorProofNote>& one) { return one.get() == &note; });
    if (it == toSend.end())
        return false;
    // Out of the items to be sent again, so it is not created on the server after the user deleted
    // it.
    toSend.erase(it);
    return true;
}

// Covers both kinds and both places, queued or taken out to be sent again. An expired entry locks
// to null and so matches no item.
bool qorPendingAdditions::waits(const qorProofNoteBase& item) const
{
    const auto same = [&](const auto& one) { return one.get() == &item; };
    return std::any_of(mEntries.begin(), mEntries.end(),
                       [&](const Entry& entry) {
                           return entry.note.lock().get() == &item || entry.signoff.lock().get() == &item;
                       }) ||
           std::any_of(mToSend.notes.begin(), mToSend.notes.end(), same) ||
           std::any_of(mToSend.signoffs.begin(), mToSend.signoffs.end(), same);
}

// Lists the items whose id has not come within kIdTimeoutSeconds, each at most once. The entries
// keep their places, because a late id may still arrive.
qorPendingAdditions::Items qorPendingAdditions::overdue(double now)
{
    Items items;
    for (Entry& entry : mEntries) {
        if (!entry.sent || entry.overdue || now - entry.sentAt < kIdTimeoutSeconds)
            continue;
        // takeOutPastPlaces gives up only places marked here. Unless this method is called
        // regularly, an unanswered front entry would hold up the queue for good.
        entry.overdue = true;
        // exchange sets the mark and returns the old one. An item queued by sendNoteAgain starts
        // out as told, so it is marked overdue but not listed again.
        if (std::exchange(entry.told, true))
            continue;
        if (auto note = entry.note.lock())
            items.notes.push_back(note);
        if (auto signoff = entry.signoff.lock())
            items.signoffs.push_back(signoff);
    }
    return items;
}

qorPendingAdditions::Items qorPendingAdditions::dueForSending(double now)
{
    takeOutPastPlaces(now);
    Items items;
    // The swap hands the items over and leaves the lists empty. From then on the queue does not
    // know them, so each has to go through sendNoteAgain or sendSignoffAgain to be waiting again.
    items.notes.swap(mToSend.notes);
    items.signoffs.swap(mToSend.signoffs);
    return items;
}

void qorPendingAdditions::takeOutPastPlaces(double now)
{
    // Only from the front: a place taken out behind one still waiting would shift every
    // later id by one. The queue is in the order sent, so those in front are older still.
    while (!mEntries.empty() && mEntries.front().overdue &&
           now - mEntries.front().sentAt >= kIdTimeoutSeconds + kLateIdSeconds) {
        // An entry whose note was deleted or has expired adds nothing to the lists below; its
        // place is simply dropped.
        const Entry entry = mEntries.front();
        mEntries.pop_front();
        // From here the queue owns a share of the note, unlike in the entry, until dueForSending
        // hands it on.
        if (auto note = entry.note.lock())
            mToSend.notes.push_back(note);
        if (auto signoff = entry.signoff.lock())
            mToSend.signoffs.push_back(signoff);
    }
}

namespace {

// The items of one kind still waiting, each only while the image holds it under its ID: those
// queued first, in order, then those taken for the call being sent.
template <class Entries, class Entry, class Item, class Held>
std::vector<std::shared_ptr<Item>> waitingOf(const Entries& entries, bool forSignoff, std::weak_ptr<Item> Entry::*item,
                                             const std::vector<std::shared_ptr<Item>>& toSend, Held held)
{
    std::vector<std::shared_ptr<Item>> out;
    const auto add = [&](const std::shared_ptr<Item>& one) {
        // Compares the object, not just the id: a note of another image may carry the same
        // temporary id, and then the lookup finds a different note or none.
        if (one && held(one->NoteID) == one)
            out.push_back(one);
    };
    for (const Entry& entry : entries)
        if (entry.forSignoff == forSignoff)
            add((entry.*item).lock());
    for (const auto& one : toSend)
        add(one);
    return out;
}

} // namespace

std::vector<std::shared_ptr<qorProofNote>> qorPendingAdditions::waitingNotes(const qorProofImage& image) const
{
    return waitingOf(mEntries, false, &Entry::note, mToSend.notes,
                     [&](int32_t id) { return image.getProofNoteForID(id); });
}

std::vector<std::shared_ptr<qorProofSignoff>> qorPendingAdditions::waitingSignoffs(const qorProofImage& image) const
{
    return waitingOf(mEntries, true, &Entry::signoff, mToSend.signoffs,
                     [&](int32_t id) { return image.getProofSignoffForID(id); });
}

// Asks about the whole queue, on whichever image the note was made, while the overload above lists
// those of one image.
bool qorPendingAdditions::waitingNotes() const
{
    return !mToSend.notes.empty() || std::any_of(mEntries.begin(), mEntries.end(), [](const Entry& entry) {
        // A note deleted while it waits still holds its place until its id comes.
        return !entry.forSignoff && (entry.deleted || !entry.note.expired());
    });
}

// Has no case for deleted entries, since deletedWhileWaiting passes over sign-offs and never marks
// one.
bool qorPendingAdditions::waitingSignoffs() const
{
    return !mToSend.signoffs.empty() || std::any_of(mEntries.begin(), mEntries.end(), [](const Entry& entry) {
        return entry.forSignoff && !entry.signoff.expired();
    });
}

void qorProofImage::wsCheckImageLocked() { run("checkImageIsLocked(" + std::to_string(proofImageID) + ");"); }

// Uses runJavaScript because its result is needed: false when there is no instance or the script
// was not run.
bool qorProofImage::wsUpdateProofImage(const std::string& updateXml)
{
    return instance && instance->runJavaScript("updateProofImage('" + Base64::encode(updateXml) + "');");
}

// Fields keep the order given. Names and values stand in single-quoted attributes, hence the
// escaping of both.
std::string qorProofImage::makeUpdateXML(const std::vector<std::pair<std::string, std::string>>& fields) const
{
    std::string xml = "<updateProofImage proofID='" + std::to_string(proofID) + "' proofImageID='" +
                      std::to_string(proofImageID) + "'>";
    for (const auto& [field, value] : fields)
        xml += "<field name='" + xmlEscape(field) + "' value='" + xmlEscape(value) + "'/>";
    xml += "</updateProofImage>";
    return xml;
}

void qorProofImage::wsUpdatePrintProcess()
{
    const std::string list = qorServerPrefs::printProcesses2String64({printProcess});
    wsUpdateProofImage(makeUpdateXML({{"printProcesses", list}}));
}

// Sends this user's name alone, not the joined list, and leaves viewedBy itself unchanged. Nothing
// is sent when there is no instance, no user name, or the user is already listed.
void qorProofImage::setImageAsViewed()
{
    if (!instance)
        return;
    const std::string user = instance->sessionUsername();
    // Whole names only: "bob" is not among viewers "bobby".
    if (user.empty() || listHasName(viewedBy, user))
        return;
    wsUpdateProofImage(makeUpdateXML({{"viewedBy", user}}));
    run("calculateSignoffsAndUpdate(" + std::to_string(proofID) + ");");
}

// Finds the status by searching the text rather than parsing it. The key must match literally,
// single quote included, and an absent key gives an empty string. Without an instance the 5.x form
// is assumed.
std::string qorProofImage::getSignoffStatus() const
{
    const std::string model = instance ? instance->signoffModel() : std::string("5.x");
    // The space before statusV62 makes the match start at the beginning of an attribute name, not
    // inside a longer one.
    const std::string key = model == "6.2" ? " statusV62='" : "<totalSignoffStatus status='";
    const size_t at = xmlSignoffStatus.find(key);
    if (at == std::string::npos)
        return "";
    const size_t start = at + key.size();
    const size_t end = xmlSignoffStatus.find('\'', start);
    // If the closing quote is missing, the rest of the text is taken.
    return xmlSignoffStatus.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Compares whole names, so Cyan is not found in a list that has only Light Cyan.
bool qorProofImage::listHas(const std::string& list, const std::string& channel)
{
    for (const std::string& name : uiUtils::split(list, '|'))
        if (name == channel)
            return true;
    return false;
}

void qorProofImage::listSet(std::string& list, const std::string& channel, bool flag)
{
    // Nothing to do when the list already agrees. This also keeps a channel from being added
    // twice.
    if (listHas(list, channel) == flag)
        return;
    if (flag) {
        if (!list.empty())
            list += "|";
        list += channel;
        return;
    }
    // Rebuilt without the channel, in the same order and dropping every copy of it:
    // Cyan|Magenta|Yellow without Magenta becomes Cyan|Yellow.
    std::string rebuilt;
    bool first = true;
    for (const std::string& name : uiUtils::split(list, '|')) {
        if (name == channel)
            continue;
        if (!first)
            rebuilt += "|";
        rebuilt += name;
        first = false;
    }
    list = rebuilt;
}
