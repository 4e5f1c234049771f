// Note records come from the server: the author's names, the date and the markup text of
// any note must make a row description that loads as a notes-panel row, and the row's
// fields must hold the note text unchanged, and the author label and the shown date with
// every character a description can hold.
//
// Input: a flags byte (bit 0: a reply, bit 1: the signed-in user's note, bit 2: an effects
// note), then user name, first name, last name, date and markup text separated by 0x1f.
// With bit 3 the record is a sign-off instead: the last text is its comments, bits 4 and 5
// pick its status (three of the list's, or the user name as an unknown one), and its row
// must load as a sign-offs-panel row holding the same texts.
#include "app/qorViewerInstance.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "foundation/ApplicationServices.h"
#include "foundation/MiscServices.h"
#include "foundation/myXmlDoc.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorViewer.h"
#include "viewer/notes/qorNotesPanel.h"
#include "viewer/signoffs/qorSignoffsPanel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Session {
    Session()
    {
        qorViewer::installInHost();
        instance = qorViewerInstance::createInstance("noteRowsFuzz");
        viewer = instance->KXCreateViewer_MainThread();
        params = std::make_shared<qorViewerParams>();
        params->username = "me";
        params->server = "https://proofs.example.test";
        if (viewer)
            viewer->mViewerParams = params;
        master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
        master->mViewportRect = {0, 0, 600, 800};
        layer = master->createUIObjectsLayer(0);
        layer->addCreateCustomObjectElement("noteItem", &createNoteItemObject);
        layer->addCreateCustomObjectElement("signoffItem", &createSignoffItemObject);
    }
    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<qorViewer> viewer;
    std::shared_ptr<qorViewerParams> params;
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorUIObjectsLayer> layer;
};

void expectField(qorUIObjectRect& row, const char* id, const std::string& expected)
{
    auto field = row.findTextField(id);
    if (!field)
        __builtin_trap();
    if (field->text() != expected) {
        std::fprintf(stderr, "field %s holds \"%s\", not \"%s\"\n", id, field->text().c_str(), expected.c_str());
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session session;
    if (!session.viewer || size == 0)
        return 0;
    const uint8_t flags = data[0];
    std::vector<std::string> parts(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0x1f && parts.size() < 5)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    parts.resize(5);

    if (flags & 8) {
        qorProofSignoff signoff;
        signoff.NoteID = 17;
        signoff.Username = (flags & 2) ? session.params->username : parts[0];
        signoff.firstName = parts[1];
        signoff.lastName = parts[2];
        signoff.createDate = parts[3];
        const std::string statuses[] = {"Approved", "Rejected", "OK with Changes", parts[0]};
        signoff.setStatus(statuses[(flags >> 4) & 3]);
        signoff.setComments(parts[4]);
        signoff.setSignee(signoff.Username);
        const std::string description = session.viewer->makeSignoffStringFromProofSignoff(signoff);
        auto object = session.layer->createUIObjectFromXml("signoffItem", "signoff1", description, nullptr, false);
        auto row = std::dynamic_pointer_cast<qorSignoffItem>(object);
        if (!row || row->mNoteID != 17)
            __builtin_trap();
        // The row shows what was put into the sign-off, not merely what it gives back.
        const std::string status = statuses[(flags >> 4) & 3];
        expectField(*row, "comments", xmlCharactersOnly(parts[4]));
        expectField(*row, "userName", xmlCharactersOnly(session.viewer->signoffAuthorLabel(signoff)));
        expectField(*row, "statusText", xmlCharactersOnly(ApplicationServices::translate(status)));
        row->term();
        return 0;
    }

    qorProofNote note;
    note.NoteID = 17;
    note.ParentNoteID = (flags & 1) ? 16 : -1;
    note.Username = (flags & 2) ? session.params->username : parts[0];
    note.firstName = parts[1];
    note.lastName = parts[2];
    note.createDate = parts[3];
    note.markupXML = parts[4];
    note.isFx = (flags & 4) != 0;

    const std::string description = session.viewer->makeNoteStringFromProofNote(note);
    auto object = session.layer->createUIObjectFromXml("noteItem", "note1", description, nullptr, false);
    auto row = std::dynamic_pointer_cast<qorNoteItem>(object);
    if (!row)
        __builtin_trap();
    if (row->mNoteID != 17)
        __builtin_trap();
    expectField(*row, "text", note.getText());
    // Names and dates keep every character a description can hold.
    expectField(*row, "userName", xmlCharactersOnly(session.viewer->noteAuthorLabel(note)));
    expectField(
        *row, "noteDate",
        xmlCharactersOnly(MiscServices::getDateTimeSmart(MiscServices::convertToLocalDateTime(note.createDate))));
    // A reply has no reply button; an effects note shows its mark.
    bool hasReply = false;
    for (const auto& button : row->mButtons)
        hasReply = hasReply || (button && button->mId == "reply");
    if (hasReply == (note.ParentNoteID != -1))
        __builtin_trap();
    if ((row->findTextField("fxLogo") != nullptr) != note.isFx)
        __builtin_trap();
    row->term();
    return 0;
}
