// Feeds the proof description reader, the notes-only update and the note fragments with
// arbitrary server texts, and merges the result into a live record as a proof update would.
#include "server/qorProofDescription.h"

#include "foundation/ApplicationServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <libxml/xmlerror.h>

namespace {

class SilentLink : public qorProofLink {
public:
    void callJavaScriptV6(const std::string& script) override { bytes += script.size(); }
    void assignProofNoteID(qorProofNote& note, int32_t id) override { note.NoteID = id; }
    void assignProofSignoffID(qorProofSignoff& signoff, int32_t id) override { signoff.NoteID = id; }
    std::string sessionUsername() const override { return "pat"; }
    std::string signoffModel() const override { return "6.2"; }
    size_t bytes = 0;
};

void quiet(void*, const char*, ...) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Logs the model writes (unknown permissions) go to a scratch folder, never to the
    // machine's shared folder.
    setenv("LUMIVANE_SHARED_DIR", "/tmp/lumivane-fuzz-shared", 1);
    ApplicationServices::addLogFile2BlackList("errors.log");
    gProofModelDiagnostics = false;
    xmlSetGenericErrorFunc(nullptr, quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto link = std::make_shared<SilentLink>();

    // The same text serves as description, permissions and local preferences.
    qorViewerParams live(link);
    if (!parseViewerParms(live, text, &text, &text))
        return 0;
    for (const auto& image : live.images) {
        image->getSignoffStatus();
        image->isChannelHidden("Cyan");
        for (const auto& note : image->notes) {
            note->getText();
            note->setText("a < b & 'c'");
            note->getProperty("snapshot", "type");
            image->wsUpdateNote(*note);
        }
        for (const auto& signoff : image->signoffs) {
            signoff->getStatusColor();
            signoff->getComments();
            signoff->setStatus("Approved");
        }
        image->setImageAsViewed();
        image->receivedNewNoteIDFromServer(1);
    }
    live.getIlluminantStandard();
    live.serverBuild();

    qorViewerParams fresh(link);
    parseViewerParms(fresh, text);
    live.updateFrom(fresh);
    parseNotes(live, text);
    return 0;
}
