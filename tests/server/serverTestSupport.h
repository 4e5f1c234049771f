// Helpers for the proof model's tests: a recording stand-in for the viewer instance and its
// page, recording session hooks, and a private folder tree for every log the model writes.
#pragma once

#include "server/qorProofImage.h"
#include "server/qorProofLink.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumivane_test {

class RecordingProofLink : public qorProofLink {
public:
    void callJavaScriptV6(const std::string& script) override { scripts.push_back(script); }
    void assignProofNoteID(qorProofNote& note, int32_t id) override
    {
        noteIds.emplace_back(&note, id);
        note.NoteID = id;
    }
    void assignProofSignoffID(qorProofSignoff& signoff, int32_t id) override
    {
        signoffIds.emplace_back(&signoff, id);
        signoff.NoteID = id;
    }
    std::string sessionUsername() const override { return username; }
    std::string signoffModel() const override { return model; }

    std::vector<std::string> scripts;
    std::vector<std::pair<qorProofNote*, int32_t>> noteIds;
    std::vector<std::pair<qorProofSignoff*, int32_t>> signoffIds;
    std::string username = "pat";
    std::string model = "5.x";
};

class RecordingSessionHooks : public qorProofSessionValues {
public:
    RecordingSessionHooks() { setProofSessionHooks(this); }
    ~RecordingSessionHooks() override { setProofSessionHooks(nullptr); }
    void loadTranslations(const std::string& language) override { languages.push_back(language); }
    std::vector<std::string> languages;
};

// The text of a page call's Base64 argument: the part between "'" and "'".
std::string decodedArgument(const std::string& script);

// The shared-support folder every log of the test program goes to.
std::string sharedLogsDir();

} // namespace lumivane_test
