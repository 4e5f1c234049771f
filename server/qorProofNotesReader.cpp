// Notes and sign-offs inside the proof description, and the notes-only update.
#include "server/qorProofDescription.h"

#include "server/qorProofXml.h"

namespace {

void readCommon(xmlNodePtr node, qorProofNoteBase& item, bool signoff)
{
    using namespace proofXml;
    item.NoteID = intProp(node, "NoteID", 0);
    item.ParentNoteID = intProp(node, "ParentNoteID", 0);
    item.ObjectID = intProp(node, "ObjectID", 0);
    item.noteNumber = intProp(node, "noteNumber", 0);
    item.noteType = stringProp(node, "noteType", "");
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

void readNotes(xmlNodePtr notesNode, qorProofImage& image, size_t& count)
{
    for (xmlNodePtr node = notesNode->children; node && count < kMaxImageNotes; node = node->next) {
        if (proofXml::isElement(node, "note")) {
            image.addNote(readNote(node));
            ++count;
        }
    }
}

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

} // namespace

void parseImageNotesAndSignoffs(xmlNodePtr imageNode, qorProofImage& image)
{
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

bool parseNotes(qorViewerParams& params, const std::string& xml)
{
    myXmlDoc doc;
    if (!proofXml::load(doc, xml))
        return false;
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
    if (!target || sameNotes(target->notes, collected.notes))
        return false;
    target->notes.swap(collected.notes);
    return true;
}
