// Opening a heavily annotated image: the markups of 200 notes (a pencil of 120 segments,
// a rectangle and a measure each) read into one markup layer as the proof model reads
// them, then written back as saving them does. Prints milliseconds per round; the goal is
// under 20 ms. Beside it, as a yardstick for the machine at hand, the same round of libxml2
// alone: each note's text parsed and written back, and the ratio of the two.
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kNotes = 200, kSegments = 120, kRounds = 20;

std::string noteMarkup(int note)
{
    std::string xml = "<markup id=\"" + std::to_string(note) + "\" created=\"2026-01-02T03:04:05Z\"><text>note " +
                      std::to_string(note) + "</text>";
    xml += "<shape type=\"pen\" color=\"rgb(100%,0%,0%)\" lineThickness=\"2\">";
    float x = 10, y = 10;
    for (int s = 0; s < kSegments; ++s) {
        const float nx = x + 1.25f, ny = y + (s % 7) * 0.5f;
        char line[160];
        std::snprintf(line, sizeof line, "<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\"/>", x, y, nx, ny);
        xml += line;
        x = nx;
        y = ny;
    }
    xml += "</shape>";
    xml += "<shape type=\"rect\" color=\"rgb(0%,50%,0%)\" left=\"10\" top=\"20\" right=\"200\" bottom=\"120\"/>";
    xml += "<shape type=\"measure\" color=\"rgb(0%,0%,100%)\" left=\"5\" top=\"5\" right=\"300\" bottom=\"5\" "
           "mode=\"horizontal\"/></markup>";
    return xml;
}

} // namespace

// With a file name, the last round's written markups are also saved there, to compare.
int main(int argc, char** argv)
{
    std::string saved;
    std::vector<std::string> notes;
    for (int n = 0; n < kNotes; ++n)
        notes.push_back(noteMarkup(10000 + n));
    const std::string resources =
        (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "resources").string();
    std::freopen("/dev/null", "w", stderr); // the markup events' lines

    std::vector<double> times, references;
    size_t written = 0, referenceWritten = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
        master->mResourcesPath = resources;
        auto layer = master->createAnnotationLayer(0);
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < kNotes; ++n) {
            layer->mDrawOwnerID = std::to_string(10000 + n);
            layer->importMarkupsFromXML(notes[n]);
            layer->unselectAllMarkups();
        }
        written = 0;
        saved.clear();
        for (const auto& node : layer->mNodes) {
            xmlNodePtr element = node->makeXmlNode();
            xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
            xmlDocSetRootElement(doc, element);
            xmlChar* bytes = nullptr;
            int size = 0;
            xmlDocDumpFormatMemory(doc, &bytes, &size, 1);
            written += size_t(size);
            if (argc > 1)
                saved.append(reinterpret_cast<const char*>(bytes), size_t(size));
            xmlFree(bytes);
            xmlFreeDoc(doc);
        }
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (layer->mNodes.size() != size_t(kNotes)) {
            std::printf("read %zu markups of %d\n", layer->mNodes.size(), kNotes);
            return 1;
        }
        master->term();

        const auto referenceStart = std::chrono::steady_clock::now();
        referenceWritten = 0;
        for (const auto& text : notes) {
            xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET);
            xmlChar* bytes = nullptr;
            int size = 0;
            xmlDocDumpFormatMemory(doc, &bytes, &size, 1);
            referenceWritten += size_t(size);
            xmlFree(bytes);
            xmlFreeDoc(doc);
        }
        references.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - referenceStart).count());
    }
    if (argc > 1)
        if (FILE* out = std::fopen(argv[1], "wb")) {
            std::fwrite(saved.data(), 1, saved.size(), out);
            std::fclose(out);
        }
    const auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("markups: %d notes read and written: best %.2f ms, median %.2f ms (%zu bytes written)\n", kNotes,
                best(times), median(times), written);
    std::printf("libxml2 alone, the same texts parsed and written: best %.2f ms, median %.2f ms (%zu bytes)\n",
                best(references), median(references), referenceWritten);
    std::printf("ratio markups / libxml2 alone: best %.1f, median %.1f\n", best(times) / best(references),
                median(times) / median(references));
    return 0;
}
