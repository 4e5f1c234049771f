// A note's markup text comes from the proof server: the markup layer reads any text,
// writes what it read, and reading that again writes it the same way.
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"

#include <libxml/tree.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> written(const std::shared_ptr<qorAnnotationsLayer>& layer)
{
    std::vector<std::string> out;
    for (const auto& node : layer->mNodes) {
        xmlNodePtr element = node->makeXmlNode();
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlNodeDump(buffer, nullptr, element, 0, 0);
        out.emplace_back(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
        xmlBufferFree(buffer);
        xmlFreeNode(element);
    }
    return out;
}

// Reads the text into a fresh layer of its own master, as the proof model reads a note.
std::vector<std::string> readAndWrite(const std::string& text, const std::string& noteId, bool merge)
{
    static const std::string resources = [] {
        std::error_code error;
        const auto exe = std::filesystem::canonical("/proc/self/exe", error);
        return error ? std::string() : (exe.parent_path().parent_path() / "resources").string();
    }();
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mResourcesPath = resources;
    auto layer = master->createAnnotationLayer(0);
    layer->mDrawOwnerID = noteId;
    layer->importMarkupsFromXML(text);
    if (merge)
        layer->importMarkupsFromXML(text, noteId);
    layer->unselectAllMarkups();
    std::vector<std::string> out = written(layer);
    master->term();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the note id and whether the text is merged in a second time.
    const std::string noteId = (data[0] & 1) ? std::to_string(data[0] >> 1) : std::string();
    const bool merge = (data[0] & 2) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    readAndWrite(text, noteId, merge);
    // Each written markup, read on its own, is written again unchanged.
    for (const std::string& markup : readAndWrite(text, noteId, false)) {
        const std::vector<std::string> again = readAndWrite(markup, noteId, false);
        if (again.size() != 1 || again[0] != markup) {
            std::fprintf(stderr, "written:  %s\nre-read:  %s\n", markup.c_str(), again.empty() ? "" : again[0].c_str());
            __builtin_trap();
        }
    }
    return 0;
}
