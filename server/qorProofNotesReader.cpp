// Notes and sign-offs inside the proof description, and the notes-only update.
#include "server/qorProofDescription.h"

#include "server/qorProofXml.h"

#include <cstring>
#include <string_view>

namespace {

// Fills the fields that notes and sign-offs share. The fallback for ParentNoteID is 0, while
// addNote takes only -1 as top level, so a top-level note has to carry -1 in the XML.
void readCommon(xmlNodePtr node, qorProofNoteBase& item, bool signoff)
{
    using namespace proofXml;
    item.NoteID = intProp(node, "NoteID", 0);
    item.ParentNoteID = intProp(node, "ParentNoteID", 0);
    item.ObjectID = intProp(node, "ObjectID", 0);
    item.noteNumber = intProp(node, "noteNumber", 0);
    item.noteType = stringProp(node, "noteType", "");
    // Only sign-offs take this attribute; a note keeps its empty default.
    if (signoff)
        item.signoffStatus = stringProp(node, "signoffStatus", "");
    item.Username = stringProp(node, "Username", "");
    item.uid = intProp(node, "uid", 0);
    item.firstName = stringProp(node, "firstName", "");
    item.lastName = stringProp(node, "lastName", "");
    item.createDate = stringProp(node, "createDate", "");
    item.modDate = stringProp(node, "modDate", "");
    item.markupXML = stringProp(node, "markupXML", "");
    item.deleted = intProp(node, "deleted", 0) != 0;
    item.pageNumber = intProp(node, "pageNumber", 0);
    item.lockObjectForUser = intProp(node, "lockObjectForUser", 0) != 0;
    item.fileVersion = intProp(node, "fileVersion", 0);
    item.fileName = stringProp(node, "fileName", "");
}

std::shared_ptr<qorProofNote> readNote(xmlNodePtr node)
{
    auto note = std::make_shared<qorProofNote>();
    readCommon(node, *note, false);
    // Has to follow readCommon, because the snapshot is read from the markupXML stored there.
    note->parseFxData();
    return note;
}

std::shared_ptr<qorProofSignoff> readSignoff(xmlNodePtr node)
{
    auto signoff = std::make_shared<qorProofSignoff>();
    readCommon(node, *signoff, true);
    signoff->isVoid = proofXml::boolProp(node, "void", false);
    return signoff;
}

// Document order matters: addNote files a reply under a top-level note already present, so a reply
// listed ahead of its parent is dropped. `count` belongs to the caller and runs on over several
// "notes" elements, so the limit covers them together; replies and dropped notes use it up too.
void readNotes(xmlNodePtr notesNode, qorProofImage& image, size_t& count)
{
    for (xmlNodePtr node = notesNode->children; node && count < kMaxImageNotes; node = node->next) {
        if (proofXml::isElement(node, "note")) {
            image.addNote(readNote(node));
            ++count;
        }
    }
}

// Position counts: the same notes in another order are different. Items are compared with
// operator==, so a difference in a field it leaves out does not show here. One level of replies is
// enough, since addNote files replies under top-level notes only.
bool sameNotes(const std::vector<std::shared_ptr<qorProofNote>>& a, const std::vector<std::shared_ptr<qorProofNote>>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(*a[i] == *b[i]) || a[i]->replies.size() != b[i]->replies.size())
            return false;
        for (size_t r = 0; r < a[i]->replies.size(); ++r)
            if (!(*a[i]->replies[r] == *b[i]->replies[r]))
                return false;
    }
    return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The start tag at `lt` when it opens an element `name`.
bool opensElement(const std::string& text, size_t lt, const char* name)
{
    const size_t length = std::strlen(name);
    // The white space after the name keeps "<notes ...>" from passing for "note". It also skips a
    // bare "<note>", which has no attributes to look at.
    return text.compare(lt + 1, length, name) == 0 && lt + 1 + length < text.size() && isSpace(text[lt + 1 + length]);
}

// A half-open range of byte offsets: `from` is the first byte after the opening quote, `to` the
// closing quote itself. Equal ends mean that nothing is to be cut.
struct ValueSpan {
    size_t from, to;
};

// Walks the attributes of the start tag at `lt` as the parser would; false for a tag it
// cannot walk to its end, which is then left as written. A value cannot hold a '<', so a
// tag found by its '<' is never the inside of another's value.
bool oversizedMarkupOf(const std::string& text, size_t lt, size_t& end, ValueSpan& markup, std::string& noteID)
{
    size_t pos = text.find_first_of(" \t\n\r", lt);
    markup = {0, 0};
    while (pos < text.size()) {
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
        if (pos >= text.size())
            return false;
        // `end` is left on the '>' or the "/>", so the caller can go on searching from there.
        if (text[pos] == '>' || text.compare(pos, 2, "/>") == 0) {
            end = pos;
            return true;
        }
        const size_t nameStart = pos;
        while (pos < text.size() && !isSpace(text[pos]) && text[pos] != '=' && text[pos] != '>' && text[pos] != '<')
            ++pos;
        const size_t nameEnd = pos;
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
        if (nameEnd == nameStart || pos >= text.size() || text[pos] != '=')
            return false;
        ++pos;
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
        if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
            return false;
        // The value ends at the same kind of quote that opened it; the other kind may stand
        // inside.
        const size_t close = text.find(text[pos], pos + 1);
        if (close == std::string::npos)
            return false;
        const std::string_view name(text.data() + nameStart, nameEnd - nameStart);
        // The length is that of the raw text between the quotes, with escapes counted as written.
        // With quotes at 10 and 15 it is 4 bytes and the span would be {11, 15}. A value of
        // exactly kMaxMarkupBytes stays.
        if (name == "markupXML" && close - pos - 1 > kMaxMarkupBytes)
            markup = {pos + 1, close};
        else if (name == "NoteID")
            noteID.assign(text, pos + 1, close - pos - 1);
        pos = close + 1;
    }
    return false;
}

} // namespace

// Returns a reference to `text` itself when nothing is cut, else to `trimmed`, so both must
// outlive the use of the result. Only the value goes: the note or sign-off stays in the document
// with an empty markupXML, and `leftOut` gets its NoteID as written.
const std::string& withoutOversizedMarkups(const std::string& text, std::string& trimmed,
                                           std::vector<std::string>& leftOut)
{
    leftOut.clear();
    // Only a text holding such a value can have one to take out: most are far shorter.
    if (text.size() <= kMaxMarkupBytes)
        return text;
    std::vector<ValueSpan> spans;
    for (size_t lt = text.find('<'); lt != std::string::npos; lt = text.find('<', lt + 1)) {
        if (!opensElement(text, lt, "note") && !opensElement(text, lt, "signoff"))
            continue;
        size_t end = 0;
        ValueSpan markup{};
        std::string noteID;
        if (!oversizedMarkupOf(text, lt, end, markup, noteID))
            continue;
        if (markup.to > markup.from) {
            spans.push_back(markup);
            leftOut.push_back(noteID.empty() ? "without a number" : noteID);
        }
        // Continues behind the tag just walked, so a huge value is not searched again.
        lt = end;
    }
    if (spans.empty())
        return text;
    trimmed.clear();
    trimmed.reserve(text.size());
    size_t from = 0;
    // The spans are ascending and never overlap, so copying the gaps is enough: for 100 bytes and
    // a span {20, 60}, bytes 0 to 19 are copied here and 60 to 99 after the loop.
    for (const ValueSpan& span : spans) {
        trimmed.append(text, from, span.from - from);
        from = span.to;
    }
    trimmed.append(text, from, std::string::npos);
    return trimmed;
}

// Joins the ids as a sentence would: "4", "7" and "9" give "4, 7 and 9". An empty list gives an
// empty text.
std::string oversizedMarkupsProblem(const std::vector<std::string>& leftOut)
{
    std::string notes;
    for (size_t i = 0; i < leftOut.size(); ++i)
        notes += (i == 0 ? "" : i + 1 == leftOut.size() ? " and " : ", ") + leftOut[i];
    if (notes.empty())
        return notes;
    return std::string(leftOut.size() == 1 ? "the markup of note " : "the markups of notes ") + notes +
           (leftOut.size() == 1 ? " is" : " are") + " larger than " + std::to_string(kMaxMarkupBytes / 1000000) +
           " MB and " + (leftOut.size() == 1 ? "was" : "were") + " left out";
}

void parseImageNotesAndSignoffs(xmlNodePtr imageNode, qorProofImage& image)
{
    // Notes need a counter of their own because replies are stored under their parents, where the
    // size of image.notes would miss them. Sign-offs are a flat list, so its size serves as the
    // limit.
    size_t notes = 0;
    for (xmlNodePtr child = imageNode->children; child; child = child->next) {
        if (proofXml::isElement(child, "notes")) {
            readNotes(child, image, notes);
        } else if (proofXml::isElement(child, "signoffs")) {
            for (xmlNodePtr node = child->children; node && image.signoffs.size() < kMaxImageNotes; node = node->next)
                if (proofXml::isElement(node, "signoff"))
                    image.addSignoff(readSignoff(node));
        }
    }
}

// True only when the image's notes were replaced. False covers a text that does not load, an
// update naming no known image, and one that changes nothing.
bool parseNotes(qorViewerParams& params, const std::string& xml)
{
    myXmlDoc doc;
    std::string trimmed;
    std::vector<std::string> leftOut;
    if (!proofXml::load(doc, withoutOversizedMarkups(xml, trimmed, leftOut)))
        return false;
    if (!leftOut.empty())
        myPrintf("notes update: %s\n", oversizedMarkupsProblem(leftOut).c_str());
    // A scratch image without a link: the notes are gathered and filed here first, so the shown
    // image stays untouched until the comparison at the end.
    qorProofImage collected(nullptr);
    std::shared_ptr<qorProofImage> target;
    size_t count = 0;
    for (xmlNodePtr node = proofXml::root(doc)->children; node; node = node->next) {
        if (!proofXml::isElement(node, "image"))
            continue;
        target = proofImages::getProofImageByID(&params, proofXml::intProp(node, "proofImageID", 0));
        for (xmlNodePtr child = node->children; child; child = child->next)
            if (proofXml::isElement(child, "notes"))
                readNotes(child, collected, count);
    }
    if (!target)
        return false;
    // A change the server does not have yet stays in its note until it does.
    target->pendingUpdates().reconcile(target->proofImageID, collected.notes);
    // Notes sent and not yet numbered are not in the server's copy: they stay.
    for (const auto& note : target->pendingAdditions().waitingNotes(*target))
        if (collected.getProofNoteForID(note->NoteID) != note)
            collected.addNote(note);
    // Compared only now, with unsaved changes and waiting notes put back, so a server copy that
    // merely lags behind the user's edits counts as no change.
    if (sameNotes(target->notes, collected.notes))
        return false;
    // The former notes leave with `collected` on return. The numbered notes are new objects from
    // here on, so a pointer kept to an old one no longer refers to a note of this image.
    target->notes.swap(collected.notes);
    return true;
}
