// The memory a long library takes: a paper library of 100,000 papers read into the papers
// combo, and four colour libraries of that size held by the colours list with one of them
// shown. Each load runs in a child process of its own and its peak resident size (VmHWM)
// is what is measured; under AddressSanitizer, whose own memory would hide the library's,
// the most its allocations held at once.
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/uiBuilder.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorViewer.h"
#include "viewer/panels/papersSubstrates.h"
#include "widgets/colorsListWidget.h"

#include <gtest/gtest.h>
#include <libxml/xmlmemory.h>
#if LUMIVANE_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include <GL/gl.h>
#include <map>
#include <string>
#include <vector>

namespace {

using lumivane_test::EglOffscreenContext;
using lumivane_test::TempDir;

constexpr int kEntries = 100000;
// What any load may add beyond twice the file: the list's own objects, the rows on screen,
// the allocator's slack.
constexpr long kAllowanceKb = 24 * 1024;

// A library file as the server stores it: one "p" element a paper or colour.
std::string libraryFile(const char* root)
{
    std::string file = std::string("<?xml version='1.0' encoding='UTF-8'?><") + root + ">";
    for (int i = 0; i < kEntries; ++i)
        file += "<p n='Paper " + std::to_string(1000 + i) + (i % 3 == 0 ? " Gloss" : " Matte") + "' c='" +
                std::to_string((i * 2654435761u) & 0xffffff) + "'/>";
    return file + "</" + root + ">";
}

// The two long libraries, the paper one written where the papers combo reads it.
struct LongLibraries {
    TempDir folder;
    const std::string papers = libraryFile("library"), colours = libraryFile("list");
    const std::string path = folder.str() + "/Big Papers__paperLib.xml";
    LongLibraries() { std::ofstream(path) << papers; }
};

long peakKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// What the measure gives when run in a child process of its own, so that what one load
// takes does not hide in (or add to) the next one's figures; −1 when it failed.
long inChild(const std::function<long()>& measure)
{
    int pipes[2];
    if (pipe(pipes) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipes[0]);
        const long figure = measure();
        const ssize_t written = write(pipes[1], &figure, sizeof figure);
        _exit(written == sizeof figure ? 0 : 1);
    }
    close(pipes[1]);
    long figure = -1;
    if (read(pipes[0], &figure, sizeof figure) != sizeof figure)
        figure = -1;
    close(pipes[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? figure : -1;
}

#if LUMIVANE_TEST_ASAN
// Under the address sanitizer the resident size is mostly the sanitizer's own (shadow,
// red zones, freed blocks held back), so the child counts instead what the program's
// allocations take, through the sanitizer's hooks on every allocation and release: the
// most held at once since the load began.
std::atomic<long> gHeldBytes{0}, gPeakHeldBytes{0};

void countHeld(long bytes)
{
    const long held = gHeldBytes += bytes;
    for (long peak = gPeakHeldBytes.load(); held > peak && !gPeakHeldBytes.compare_exchange_weak(peak, held);) {}
}

void heldOnAllocation(const volatile void*, size_t size) { countHeld(static_cast<long>(size)); }
void heldOnRelease(const volatile void* block)
{
    countHeld(-static_cast<long>(__sanitizer_get_allocated_size(const_cast<const void*>(block))));
}

long childPeakGrowthKb(const std::function<bool()>& load)
{
    return inChild([&] {
        __sanitizer_install_malloc_and_free_hooks(heldOnAllocation, heldOnRelease);
        return load() ? gPeakHeldBytes.load() / 1024 : -1;
    });
}
#else
// Runs the load in a child process; its peak resident size's growth in KB (−1: it failed).
long childPeakGrowthKb(const std::function<bool()>& load)
{
    return inChild([&] {
        const long before = peakKb();
        return load() ? peakKb() - before : -1;
    });
}
#endif

std::shared_ptr<qorLayerMaster> master()
{
    auto made = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    made->mViewportRect = {0, 0, 600, 800};
    made->mOwnViewport.mViewport = made->mViewportRect;
    made->mOwnViewport.mContainer = made->mViewportRect;
    made->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    return made;
}

// A scroll bar along the list's right edge, as the colours list has.
std::string verticalBar()
{
    uiScrollbarParams bar;
    bar.x = "100%-16";
    bar.height = "100%";
    return uiBuilder().buildScrollbar(bar);
}

// A list filled from a long library, with the master it draws in; no list when the fill
// did not give what it should.
struct Filled {
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorUIObjectListView> list;
};

// The papers combo of the info panel filled from the library file, as the panel fills it.
Filled papersCombo(const std::string& path)
{
    Filled filled{master(), nullptr};
    auto layer = filled.master->createUIObjectsLayer(0);
    std::string comboText, label;
    qorViewer::makeComboString("papersCombo", "infos", 78, 64, "Paper Substitution:", "", "papersCombo.changedTo",
                               false, false, true, comboText, label, true);
    auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(
        layer->createUIObjectFromXml("comboBox", "papersCombo", comboText, nullptr, false));
    if (!combo)
        return filled;
    std::vector<paperDef> defs = {{"None", "None", "0", false}};
    if (appendPaperLibrary(defs, path, "Big Papers__paperLib") != kEntries)
        return filled;
    listComboFill fill = papersComboFill(defs, "Paper 5999 Matte");
    combo->setData(fill.description);
    combo->setRecords(std::move(fill.rows), qorUIObjectListView::entryRowShape(fill.rowShape), "dark grey");
    combo->selectItem(fill.selected, false);
    combo->collapseAllBranchesExceptSelectedOne();
    combo->buildFilteredList();
    if (combo->getSelectedItem() && combo->getSelectedItem()->getText() == "    Paper 5999 Matte")
        filled.list = combo;
    return filled;
}

// The colours list: four libraries held as the server sent them, the chosen one's records
// made as the widget makes them and shown in its list.
Filled coloursList(const std::string& file)
{
    Filled filled{master(), nullptr};
    auto layer = filled.master->createUIObjectsLayer(0);
    auto list = std::dynamic_pointer_cast<qorUIObjectListView>(layer->createUIObjectFromXml(
        "listView", "colorLibrariesList",
        "<root><VBox x='0' y='0' width='300' height='400' color='black' changedSelectionAction='picked'/>" +
            verticalBar() + "</root>",
        nullptr, false));
    if (!list)
        return filled;
    std::map<std::string, std::string> libraries;
    for (const char* name : {"A__colorLib", "B__colorLib", "C__colorLib", "D__colorLib"})
        libraries[name] = Base64::encode(file);
    qorListRecords records;
    colorsListWidget::libraryRecords(libraries["C__colorLib"], records);
    list->setRecords(std::move(records), colorsListWidget::colourRowShape(20), "dark grey");
    list->selectItem(5, false);
    if (list->shownItemCount() == kEntries && list->getSelectedItem() &&
        list->getSelectedItem()->getText() == "Paper 1005 Matte")
        filled.list = list;
    return filled;
}

// What libxml2 holds at once while it is counted, through its allocator hooks: a reader
// keeps the element it stands on and its input buffers, a document tree every element. It
// counts what the allocations take, so the sanitizers' own memory does not show in it.
class XmlHeldBytes {
public:
    XmlHeldBytes()
    {
        xmlMemGet(&mFree, &mMalloc, &mRealloc, &mStrdup);
        sHeld = sPeak = 0;
        xmlMemSetup(release, allocate, reallocate, duplicate);
    }
    ~XmlHeldBytes() { xmlMemSetup(mFree, mMalloc, mRealloc, mStrdup); }
    XmlHeldBytes(const XmlHeldBytes&) = delete;
    XmlHeldBytes& operator=(const XmlHeldBytes&) = delete;
    // The most held at once since counting began (blocks made before it and freed during
    // it only lower the count).
    long peakKb() const { return sPeak.load() / 1024; }

private:
    static void count(long bytes)
    {
        const long held = sHeld += bytes;
        for (long peak = sPeak.load(); held > peak && !sPeak.compare_exchange_weak(peak, held);) {}
    }
    static void* allocate(size_t size)
    {
        void* block = std::malloc(size);
        if (block)
            count(static_cast<long>(malloc_usable_size(block)));
        return block;
    }
    static void* reallocate(void* block, size_t size)
    {
        const long before = block ? static_cast<long>(malloc_usable_size(block)) : 0;
        void* moved = std::realloc(block, size);
        if (moved)
            count(static_cast<long>(malloc_usable_size(moved)) - before);
        return moved;
    }
    static void release(void* block)
    {
        if (block)
            count(-static_cast<long>(malloc_usable_size(block)));
        std::free(block);
    }
    static char* duplicate(const char* text)
    {
        const size_t size = std::strlen(text) + 1;
        auto* copy = static_cast<char*>(allocate(size));
        if (copy)
            std::memcpy(copy, text, size);
        return copy;
    }
    static inline std::atomic<long> sHeld{0}, sPeak{0};
    xmlFreeFunc mFree = nullptr;
    xmlMallocFunc mMalloc = nullptr;
    xmlReallocFunc mRealloc = nullptr;
    xmlStrdupFunc mStrdup = nullptr;
};

// Reading a library keeps the entries and never its whole document tree, which alone took
// some twenty times the file for a moment. What libxml2 holds at once stays a small part of
// the file whatever the build (a tree of it, read the same way, holds several times the
// file); outside the sanitizers the whole reading stays within twelve times the file (the
// entries themselves take about eight).
TEST(LibraryMemory, ALongLibraryIsReadWithoutItsTree)
{
    const LongLibraries libraries;
    const std::string& path = libraries.path;
    const std::string& papers = libraries.papers;
    const std::string colours = Base64::encode(libraries.colours);
    const long fileKb = static_cast<long>(papers.size() / 1024);
    const struct {
        const char* what;
        std::function<bool()> read;
        bool tree; // the control: a tree of the file, which the reading must not make
    } cases[] = {
        {"the paper library into the paper list",
         [&] {
             std::vector<paperDef> defs;
             return appendPaperLibrary(defs, path, "Big Papers__paperLib") == kEntries;
         },
         false},
        {"a colour library into its rows",
         [&] {
             std::vector<std::string> texts, values, tags;
             colorsListWidget::libraryRows(colours, texts, values, tags);
             return texts.size() == kEntries && tags.size() == kEntries;
         },
         false},
        {"a colour library into the colours list's records",
         [&] {
             qorListRecords records;
             colorsListWidget::libraryRecords(colours, records);
             return records.size() == kEntries;
         },
         false},
        {"the paper library as a tree",
         [&] {
             xmlDocPtr doc = readOutsideXmlFile(path.c_str(), kXmlParseStrictOptions);
             const bool read = doc != nullptr;
             xmlFreeDoc(doc);
             return read;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const long heldKb = inChild([&] {
            XmlHeldBytes held;
            return c.read() ? held.peakKb() : -1;
        });
        ASSERT_GE(heldKb, 0) << "the read failed";
        std::printf("%s: file %ld KB, libxml2 held at most %ld KB\n", c.what, fileKb, heldKb);
        if (c.tree)
            EXPECT_GT(heldKb, 2 * fileKb) << "a tree shows in the count";
        else
            EXPECT_LT(heldKb, fileKb / 4);
        if (c.tree)
            continue;
        const long growth = childPeakGrowthKb(c.read);
        ASSERT_GE(growth, 0) << "the read failed";
        const long bound = 12 * fileKb;
        std::printf("%s: file %ld KB, peak growth %ld KB, bound %ld KB\n", c.what, fileKb, growth, bound);
        EXPECT_LE(growth, bound);
    }
}

// The lists keep a small record of each entry and row objects only for the rows they show:
// a whole row object for each (some 2.5 KB) took a 100,000-entry library past 250 MB.
TEST(LibraryMemory, ALongLibraryTakesAboutTwiceItsFileSize)
{
    const LongLibraries libraries;
    const std::string &papers = libraries.papers, &colours = libraries.colours, &path = libraries.path;
    const struct {
        const char* what;
        std::function<bool()> load;
        size_t fileBytes;
    } cases[] = {
        {"a paper library in the papers combo", [&] { return papersCombo(path).list != nullptr; }, papers.size()},
        {"four colour libraries in the colours list", [&] { return coloursList(colours).list != nullptr; },
         4 * colours.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const long growth = childPeakGrowthKb(c.load);
        ASSERT_GE(growth, 0) << "the load failed";
        const long bound = 2 * static_cast<long>(c.fileBytes / 1024) + kAllowanceKb;
        std::printf("%s: file %zu KB, peak growth %ld KB, bound %ld KB\n", c.what, c.fileBytes / 1024, growth, bound);
        EXPECT_LE(growth, bound);
    }
}

// The row objects themselves are counted, whatever the sanitizers do to the memory: once
// a 100,000-entry library is in the list, once the list is scrolled to its end and once a
// row there is clicked, each list holds a few times the rows its box shows, and the row
// clicked is the one selected and drawn as selected.
TEST(LibraryMemory, ALongLibraryHoldsRowObjectsOnlyForTheRowsShown)
{
    EglOffscreenContext ctx{600, 800};
    if (!ctx.ok())
        LUMIVANE_SKIP_UNLESS_CI() << "no offscreen OpenGL: " << ctx.error();
    const LongLibraries libraries;
    const std::string &papers = libraries.papers, &colours = libraries.colours, &path = libraries.path;
    const struct {
        const char* what;
        std::function<Filled()> fill;
        int shownEntries; // the rows shown besides the library's entries
    } cases[] = {
        {"the papers combo", [&] { return papersCombo(path); }, 2},
        {"the colours list", [&] { return coloursList(colours); }, 0},
    };
    const auto paint = [&](const std::shared_ptr<qorUIObjectListView>& list) {
        glViewport(0, 0, ctx.width(), ctx.height());
        glClear(GL_COLOR_BUFFER_BIT);
        list->onPaintOpenGLContext();
        glFinish();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const long before = qorUIObjectListItem::liveCount();
        const Filled filled = c.fill();
        const auto& list = filled.list;
        ASSERT_TRUE(list) << "the fill failed";
        if (auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(list))
            combo->setOpen();
        paint(list);
        ASSERT_EQ(list->shownItemCount(), kEntries + c.shownEntries);
        const auto first = list->getItem(0);
        ASSERT_TRUE(first && list->mVScrollBar);
        const double rowHeight = first->getRect(false).bottom - first->getRect(false).top;
        const qorRect box = list->getRect(false);
        ASSERT_GT(rowHeight, 0);
        const long fitting = static_cast<long>((box.bottom - box.top) / rowHeight) + 2;
        const auto rowObjects = [&] { return qorUIObjectListItem::liveCount() - before; };
        EXPECT_LE(rowObjects(), 3 * fitting) << "loaded; " << fitting << " rows fit the box";

        // Down the whole list a screen at a time, as a wheel or the bar's track would go.
        const int screens = 12;
        for (int step = 1; step <= screens; ++step) {
            list->mVScrollBar->mValue = list->mVScrollBar->mMaximum * static_cast<float>(step) / screens;
            paint(list);
        }
        const int last = list->shownItemCount() - 1;
        const auto end = list->getItem(last);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->getText(), (c.shownEntries ? "    " : "") + std::string("Paper 100999 Gloss"));
        ASSERT_TRUE(end->qorUIObject::isVisible()) << "the last row is shown at the end";
        const qorRect r = end->getRect(false);
        const qorTransformVector at(static_cast<float>((r.left + r.right) / 2), static_cast<float>(r.top + 2), false,
                                    true, filled.master);
        list->onClick(at, true);
        list->onClick(at, false);
        paint(list);
        EXPECT_EQ(list->getSelectedIndex(), last);
        EXPECT_TRUE(end->mSelected);
        EXPECT_LE(rowObjects(), 3 * fitting) << "scrolled to the end and clicked there";
        std::printf("%s: %ld rows fit the box, %ld row objects held\n", c.what, fitting, rowObjects());
        list->term();
    }
}

} // namespace
