// The pictures the build draws for the viewer: each one the side-panel header, the thumbnail
// tiles and bar, the context menu and the channels panel's rows load is in the build tree's
// resources folder, decodes, and has the size the viewer draws it at; and every picture a
// panel, bar, dialog or widget description of the program's code names is in the built
// resources, so that no button goes undrawn for a file the build never made.
#include "qor_2D/JPEGInput.h"
#include "qor_2D/PNGInput.h"
#include "support/testSupport.h"
#include "viewer/core/qorThumbnailBar.h"
#include "viewer/core/qorViewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using lumivane_test::readFile;

namespace {

// Below this many bytes of text a cached thumbnail counts as broken and is replaced by the
// missing picture, which must therefore be larger.
constexpr size_t kBrokenPictureLimit = 500;

struct Expected {
    const char* path; // below "assets"
    int width, height;
    const char* differsFrom; // the state this one must be told apart from, or null
};

const Expected kPictures[] = {
    // The side-panel header: the panels' buttons, enabled and greyed, the open panel's
    // frame, the panel lock, the search label, the search field's buttons, the status filter.
    {"toolbar/showinfos.png", 26, 26, nullptr},
    {"toolbar/showinfos_grayed.png", 26, 26, "toolbar/showinfos.png"},
    {"toolbar/showchannels.png", 26, 26, nullptr},
    {"toolbar/showchannels_grayed.png", 26, 26, "toolbar/showchannels.png"},
    {"toolbar/showmeasure.png", 26, 26, nullptr},
    {"toolbar/showmeasure_grayed.png", 26, 26, "toolbar/showmeasure.png"},
    {"toolbar/shownotes.png", 26, 26, nullptr},
    {"toolbar/shownotes_grayed.png", 26, 26, "toolbar/shownotes.png"},
    {"toolbar/showsignoffs.png", 26, 26, nullptr},
    {"toolbar/showsignoffs_grayed.png", 26, 26, "toolbar/showsignoffs.png"},
    {"toolbar/but_fx.png", 26, 26, nullptr},
    {"toolbar/but_fx_lit.png", 26, 26, "toolbar/but_fx.png"},
    {"toolbar/but_fx_disabled.png", 26, 26, "toolbar/but_fx.png"},
    {"frame.png", 32, 32, nullptr},
    {"toolbar/but_dock_unlocked.png", 34, 34, nullptr},
    {"toolbar/but_dock_locked.png", 34, 34, "toolbar/but_dock_unlocked.png"},
    {"toolbar/search.png", 15, 17, nullptr},
    {"toolbar/but_clear.png", 16, 16, nullptr},
    {"toolbar/but_clear_down.png", 16, 16, "toolbar/but_clear.png"},
    {"toolbar/but_copy.png", 16, 16, nullptr},
    {"toolbar/but_copy_down.png", 16, 16, "toolbar/but_copy.png"},
    // The notes and sign-offs panels' "+", and its pressed form.
    {"toolbar/but_add.png", 32, 32, nullptr},
    {"toolbar/but_add_down.png", 32, 32, "toolbar/but_add.png"},
    // The monitor status dialog's identify icon and its desktop configuration button.
    {"toolbar/small_but_info.png", 22, 22, nullptr},
    {"toolbar/small_but_info_down.png", 22, 22, "toolbar/small_but_info.png"},
    {"toolbar/desktop.png", 32, 32, nullptr},
    {"toolbar/desktop_lit.png", 32, 32, "toolbar/desktop.png"},
    {"toolbar/desktop_down.png", 32, 32, "toolbar/desktop_lit.png"},
    // The white-point wheel's L* step buttons.
    {"toolbar/but_zoomout.png", 16, 16, nullptr},
    {"toolbar/but_zoomin.png", 16, 16, "toolbar/but_zoomout.png"},
    {"toolbar/icon_view_options.png", 16, 16, nullptr},
    {"toolbar/icon_view_options_down.png", 16, 16, "toolbar/icon_view_options.png"},
    // The thumbnail bar: its scroll arrows, the file button of a multi-page file's first
    // page, closed and open, and the sign-off badges of both sign-off models.
    {"toolbar/arrow_left_small.png", 16, 16, nullptr},
    {"toolbar/arrow_left_small_lit.png", 16, 16, "toolbar/arrow_left_small.png"},
    {"toolbar/arrow_right_small.png", 16, 16, "toolbar/arrow_left_small.png"},
    {"toolbar/arrow_right_small_lit.png", 16, 16, "toolbar/arrow_right_small.png"},
    {"toolbar/but_file_expand_up.png", 16, 32, nullptr},
    {"toolbar/but_file_expand_selected.png", 16, 32, "toolbar/but_file_expand_up.png"},
    {"toolbar/inReview_new.png", 16, 16, nullptr},
    {"toolbar/inReview.png", 16, 16, "toolbar/inReview_new.png"},
    {"toolbar/notYetReviewed_new.png", 16, 16, "toolbar/inReview_new.png"},
    {"toolbar/notYetReviewed.png", 16, 16, "toolbar/notYetReviewed_new.png"},
    {"toolbar/signoffsAccepted.png", 16, 16, nullptr},
    {"toolbar/signoffsRejected.png", 16, 16, "toolbar/signoffsAccepted.png"},
    {"toolbar/Approved.png", 16, 16, "toolbar/signoffsAccepted.png"},
    {"toolbar/Rejected.png", 16, 16, "toolbar/Approved.png"},
    {"toolbar/signoffsPending.png", 16, 16, nullptr},
    {"toolbar/signoffsComplete.png", 16, 16, "toolbar/signoffsPending.png"},
    // The context menu's toggles.
    {"toolbar/toggleOff.png", 32, 32, nullptr},
    {"toolbar/toggleOn.png", 32, 32, "toolbar/toggleOff.png"},
    {"toolbar/toggleNone.png", 32, 32, "toolbar/toggleOff.png"},
    // The calibrate button's states, each with its pressed form.
    {"toolbar/but_calib_gray.png", 34, 34, nullptr},
    {"toolbar/but_calib_gray_lit.png", 34, 34, "toolbar/but_calib_gray.png"},
    {"toolbar/but_calib_grey.png", 34, 34, nullptr},
    {"toolbar/but_calib_grey_lit.png", 34, 34, "toolbar/but_calib_grey.png"},
    {"toolbar/but_calib_info.png", 34, 34, "toolbar/but_calib_gray.png"},
    {"toolbar/but_calib_info_lit.png", 34, 34, "toolbar/but_calib_info.png"},
    {"toolbar/but_calib_green.png", 34, 34, "toolbar/but_calib_gray.png"},
    {"toolbar/but_calib_green_lit.png", 34, 34, "toolbar/but_calib_green.png"},
    {"toolbar/but_calib_green_count.png", 34, 34, "toolbar/but_calib_green.png"},
    {"toolbar/but_calib_green_count_lit.png", 34, 34, "toolbar/but_calib_green_count.png"},
    {"toolbar/but_calib_red.png", 34, 34, "toolbar/but_calib_green.png"},
    {"toolbar/but_calib_red_lit.png", 34, 34, "toolbar/but_calib_red.png"},
    {"toolbar/but_calib_orange.png", 34, 34, "toolbar/but_calib_red.png"},
    {"toolbar/but_calib_orange_lit.png", 34, 34, "toolbar/but_calib_orange.png"},
    // The sensor position prompt's instrument with its calibration dial.
    {"calibrate_i1Studio.png", 128, 128, nullptr},
    // The channels panel's rows: move arrows, show/hide box, metallic and full-opacity
    // switches, and the up arrow of the panel's scroll bar.
    {"toolbar/up1.png", 16, 16, nullptr},
    {"toolbar/up1_selected.png", 16, 16, "toolbar/up1.png"},
    {"toolbar/down1.png", 16, 16, "toolbar/up1.png"},
    {"toolbar/down1_selected.png", 16, 16, "toolbar/down1.png"},
    {"toolbar/arrow_up_small.png", 16, 16, nullptr},
    {"toolbar/arrow_up_small_lit.png", 16, 16, "toolbar/arrow_up_small.png"},
    {"toolbar/checkbox_off.png", 16, 16, nullptr},
    {"toolbar/checkbox_on.png", 16, 16, "toolbar/checkbox_off.png"},
    {"toolbar/metallic_off.png", 25, 25, nullptr},
    {"toolbar/metallic_on.png", 25, 25, "toolbar/metallic_off.png"},
    {"toolbar/OIP.png", 25, 25, nullptr},
    {"toolbar/OIP_down.png", 25, 25, "toolbar/OIP.png"},
    {"toolbar/OIP_disabled.png", 25, 25, "toolbar/OIP.png"},
    // The effects panel's reset buttons.
    {"toolbar/reset.png", 17, 17, nullptr},
    {"toolbar/reset_selected.png", 17, 17, "toolbar/reset.png"},
    {"toolbar/reset_disabled.png", 17, 17, "toolbar/reset.png"},
    // The print dialog's orientation choices, each with its chosen form.
    {"toolbar/but_portrait.png", 38, 38, nullptr},
    {"toolbar/but_portrait_selected.png", 38, 38, "toolbar/but_portrait.png"},
    {"toolbar/but_landscape.png", 38, 38, "toolbar/but_portrait.png"},
    {"toolbar/but_landscape_selected.png", 38, 38, "toolbar/but_landscape.png"},
    // The profiles list's marks: a server-wide profile, the default CMYK, RGB or both.
    {"toolbar/readonly.png", 16, 16, nullptr},
    {"toolbar/colors_cmyk.png", 64, 16, nullptr},
    {"toolbar/colors_rgb.png", 48, 16, nullptr},
    {"toolbar/colors_cmyk_rgb.png", 126, 16, nullptr},
    // The stand-in for a thumbnail the server did not deliver.
    {"toolbar/missing_icon.jpg", 128, 128, nullptr},
};

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The build puts the generated resources beside its folder of programs.
fs::path assetsFolder() { return lumivane_test::binDir().parent_path() / "resources/assets"; }

std::shared_ptr<Bitmap> decodePNG(const fs::path& path)
{
    PNGInput in(path.string());
    return in.open() ? in.newBitmap() : nullptr;
}

// Decodes one picture and checks its size and that it shows something on a clear
// background (JPEG: on grey); a state picture must differ from the state it stands beside.
void checkPicture(const fs::path& assets, const Expected& e)
{
    const fs::path path = assets / e.path;
    const std::string bytes = readFile(path);
    ASSERT_FALSE(bytes.empty()) << "missing or empty";
    if (endsWith(e.path, ".jpg")) {
        EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
        EXPECT_GT(bytes.size(), kBrokenPictureLimit);
        JPEGInput in(path.string());
        ASSERT_TRUE(in.open());
        auto bitmap = in.newBitmap();
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->getWidth(), e.width);
        EXPECT_EQ(bitmap->getHeight(), e.height);
        ASSERT_EQ(bitmap->getSamplesPerPixel(), 3);
        // A grey picture: its corner is a mid grey.
        const uint8_t* corner = bitmap->getData();
        EXPECT_NEAR(corner[0], corner[1], 3);
        EXPECT_NEAR(corner[1], corner[2], 3);
        EXPECT_NEAR(corner[0], 150, 20);
        return;
    }
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto bitmap = decodePNG(path);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->getWidth(), e.width);
    EXPECT_EQ(bitmap->getHeight(), e.height);
    ASSERT_EQ(bitmap->getSamplesPerPixel(), 4);
    ASSERT_EQ(bitmap->getBitsPerSample(), 8u);
    // A pictogram on a clear background: the corner is clear, something is drawn.
    uint8_t mostOpaque = 0;
    for (int32_t y = 0; y < bitmap->getHeight(); ++y)
        for (int32_t x = 0; x < bitmap->getWidth(); ++x)
            mostOpaque = std::max(mostOpaque, bitmap->getData()[y * bitmap->getRowBytes() + x * 4 + 3]);
    EXPECT_EQ(bitmap->getData()[3], 0);
    EXPECT_GE(mostOpaque, 64);
    if (e.differsFrom) {
        auto other = decodePNG(assets / e.differsFrom);
        ASSERT_TRUE(other);
        const bool same = bitmap->getByteCount() == other->getByteCount() &&
                          std::equal(bitmap->getData(), bitmap->getData() + bitmap->getByteCount(), other->getData());
        EXPECT_FALSE(same) << "looks the same as " << e.differsFrom;
    }
}

// The texts of a C++ source's string literals (raw ones too), comments left out, each with
// its line and whether a "+" stands before it: the tail of a name built in the code.
struct Literal {
    std::string text;
    int line = 0;
    bool appended = false;
};

std::vector<Literal> stringLiterals(const std::string& code)
{
    std::vector<Literal> out;
    int line = 1;
    char lastCode = 0; // the last character outside literals and comments, blanks skipped
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '\n') {
            ++line;
            continue;
        }
        if (code.compare(i, 2, "//") == 0) {
            i = code.find('\n', i);
            if (i == std::string::npos)
                break;
            --i;
            continue;
        }
        if (code.compare(i, 2, "/*") == 0) {
            const size_t end = code.find("*/", i + 2);
            line +=
                int(std::count(code.begin() + i, code.begin() + (end == std::string::npos ? code.size() : end), '\n'));
            i = end == std::string::npos ? code.size() : end + 1;
            continue;
        }
        if (c == '\'') { // a character literal
            for (++i; i < code.size() && code[i] != '\''; ++i)
                if (code[i] == '\\')
                    ++i;
            lastCode = '\'';
            continue;
        }
        if (c == 'R' && i + 1 < code.size() && code[i + 1] == '"' && (i == 0 || !std::isalnum(code[i - 1]))) {
            const size_t open = code.find('(', i + 2);
            const std::string close = ")" + code.substr(i + 2, open - i - 2) + "\"";
            const size_t end = code.find(close, open);
            Literal literal{code.substr(open + 1, end - open - 1), line, lastCode == '+'};
            line += int(std::count(literal.text.begin(), literal.text.end(), '\n'));
            out.push_back(std::move(literal));
            i = end + close.size() - 1;
            lastCode = '"';
            continue;
        }
        if (c == '"') {
            Literal literal{{}, line, lastCode == '+'};
            for (++i; i < code.size() && code[i] != '"'; ++i) {
                if (code[i] == '\\')
                    ++i;
                literal.text += code[i];
            }
            out.push_back(std::move(literal));
            lastCode = '"';
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c)))
            lastCode = c;
    }
    return out;
}

// Pictures a description names that are not the program's resources: a folder's picture
// and an image's miniature come with the proof from the server, an environment's light
// maps from its installed folder.
const std::set<std::string> kNotResources = {"icon.jpg", "navigationThumbnail.tif", "Specular.tif"};

// The picture files named in the program's description code (the viewer, its panels,
// widgets and overlay, the image views and the shell, the build's generators left out),
// each with where it is named. A whole name in a literal or in an attribute of one counts;
// the tail of a name built in the code ("+" before the literal, or a state picture's
// suffix, "_up.tif") and paths on the server (any other leading "/") do not.
std::map<std::string, std::vector<std::string>> picturesNamedInDescriptions(const fs::path& sources)
{
    static const std::regex kName(
        R"((?:^|[='"])((?:/assets/)?(?:toolbar/)?[A-Za-z0-9-][A-Za-z0-9_-]*\.(?:png|jpg|tif))(?=$|['"]))");
    std::map<std::string, std::vector<std::string>> named;
    for (const char* folder : {"viewer", "widgets", "qor_overdraw", "qor_viewer", "app"})
        for (const auto& entry : fs::recursive_directory_iterator(sources / folder)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h") ||
                path.parent_path().filename() == "generators")
                continue;
            for (const Literal& literal : stringLiterals(readFile(path)))
                for (std::sregex_iterator m(literal.text.begin(), literal.text.end(), kName), end; m != end; ++m) {
                    std::string name = (*m)[1];
                    const bool wholeLiteral = size_t(m->position(1)) == 0;
                    if (wholeLiteral && literal.appended && !name.starts_with("/assets/"))
                        continue;
                    if (name.starts_with("/assets/"))
                        name.erase(0, 8);
                    if (kNotResources.count(name))
                        continue;
                    named[name].push_back(fs::relative(path, sources).string() + ":" + std::to_string(literal.line));
                }
        }
    return named;
}

} // namespace

TEST(ViewerPictures, EveryPictureADescriptionNamesIsInTheBuiltResources)
{
    const fs::path sources = lumivane_test::testDataDir().parent_path().parent_path();
    const auto named = picturesNamedInDescriptions(sources);
    // The scan finds the panels' own buttons: a scan that found nothing would pass blind.
    ASSERT_TRUE(named.count("toolbar/but_add.png")) << "the notes and sign-offs panels' \"+\" not found in " << sources;
    ASSERT_TRUE(named.count("toolbar/shownotes.png"));
    ASSERT_TRUE(named.count("delete.tif"));
    const fs::path assets = assetsFolder();
    std::ostringstream missing;
    for (const auto& [name, places] : named)
        if (!fs::is_regular_file(assets / name)) {
            missing << "\n  " << name << " (named at";
            for (const std::string& place : places)
                missing << " " << place;
            missing << ")";
        }
    EXPECT_TRUE(missing.str().empty()) << "pictures missing from " << assets << ":" << missing.str();
}

TEST(ViewerPictures, EveryPictureTheViewerLoadsDecodesAtItsSize)
{
    unsetenv("DISPLAY");
    const fs::path assets = assetsFolder();
    for (const Expected& e : kPictures) {
        SCOPED_TRACE(e.path);
        checkPicture(assets, e);
    }

    // The channels' simulated-channel warning, a TIFF picture like the overlay's own.
    const std::string warning = readFile(assets / "warning.tif");
    EXPECT_TRUE(warning.starts_with(std::string("II*\0", 4)) || warning.starts_with(std::string("MM\0*", 4)))
        << "warning.tif is missing or no TIFF";

    // Every badge a tile can show is among them: the statuses each sign-off model filters
    // by, and in the older models also "Approved" and "Rejected", which name their own
    // pictures.
    std::set<std::string> generated;
    for (const Expected& e : kPictures)
        generated.insert(e.path);
    for (const std::string model : {"6.2", "6.0"}) {
        std::vector<std::string> statuses{"Approved", "Rejected"};
        for (const auto& [label, value] : qorViewer::signoffFilterEntries(model))
            if (!value.empty() && value != "Projects List")
                statuses.push_back(value);
        for (const std::string& status : statuses) {
            SCOPED_TRACE(model + " " + status);
            EXPECT_EQ(generated.count("toolbar/" + thumbStatusIconName(status, model) + ".png"), 1u);
        }
    }
}
