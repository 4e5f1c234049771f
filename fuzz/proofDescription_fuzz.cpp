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

// What the reading takes from each image element, in the order read.
std::string imagesRead(const qorViewerParams& params)
{
    std::string out;
    for (const auto& m : params.images) {
        for (const std::string* text :
             {&m->name, &m->description, &m->imageLocation, &m->printProcesses, &m->printProcess.mName,
              &m->paperColorName, &m->paperColorData, &m->hiddenChannels, &m->opaqueChannels, &m->fxChannels,
              &m->xmlSignoffStatus, &m->viewedBy, &m->outputIntent})
            out += *text + '\x1f';
        for (const int32_t number : {m->imageID,
                                     m->proofImageID,
                                     m->parentFileID,
                                     m->parentFileVersion,
                                     m->width,
                                     m->height,
                                     m->dpi,
                                     m->samplesPerPixel,
                                     m->numChannels,
                                     m->bitsPerChannel,
                                     m->pageNumber,
                                     m->totalPages,
                                     m->srcProfID,
                                     m->customProfID,
                                     m->simProfID,
                                     m->folderID,
                                     m->renderingIntent,
                                     int32_t(m->locked),
                                     int32_t(m->isClone),
                                     int32_t(m->requiresSignoff),
                                     int32_t(m->notes.size()),
                                     int32_t(m->signoffs.size())})
            out += std::to_string(number) + '\x1f';
        out += '\x1e';
    }
    return out;
}

// The images' attributes taken from the parser read exactly as the tree's: the same
// images, fields and order, the same answer and problem.
void compareWithTheTreesReading(const std::string& text, const std::shared_ptr<SilentLink>& link)
{
    std::string answers[2];
    for (const bool fromParser : {false, true}) {
        gProofImagesReadFromParser = fromParser;
        qorViewerParams params(link);
        std::string problem;
        const bool read = parseViewerParms(params, text, nullptr, nullptr, &problem);
        answers[fromParser] = std::to_string(read) + problem + '\x1d' + imagesRead(params);
    }
    gProofImagesReadFromParser = true;
    if (answers[0] != answers[1]) {
        fprintf(stderr, "TREE[%s]\nPARSER[%s]\n", answers[0].c_str(), answers[1].c_str());
        __builtin_trap();
    }
}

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
    compareWithTheTreesReading(text, link);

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
