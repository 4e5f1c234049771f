// The measure pane under a channel row: the colours measured for the channel (newest first,
// at most 16), read from the CxF files of the channel's folder below the per-user
// temporary folder, the last measurement's colour, time and status, an instrument choice
// and MEASURE, APPLY and CANCEL. No instrument is read yet: MEASURE adds the next of three
// built-in samples, named and reported as samples so that none passes for a reading.
#include "viewer/core/qorViewer.h"
#include "viewer/panels/qorPanelsState.h"

#include "Profiling/CxF/qorCxF.h"
#include "QOR_CalSDK/src/QORCalibrator.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/MiscServices.h"
#include "foundation/myXmlDoc.h"
#include "foundation/qorPathFormat.h"
#include "qor_2D/PixelAccess.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIObjectColorPicker.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_tile/SpotColor.h"
#include "viewer/panels/qorChannelsPanel.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// storeMeasuredColor cuts the list to this length after inserting at the front, so a seventeenth
// colour pushes out the one stored longest ago.
constexpr size_t kMaxMeasuredColors = 16;

// A built-in colour with its spectrum. measureChannelMeasure divides r, g and b by 255, so they
// have to lie between 0 and 255, and copies the whole spectrum array into the stored record.
struct SampleMeasurement {
    int r, g, b;
    float spectrum[31];
};

const SampleMeasurement kSamples[3] = {
    {166, 1, 16, {3.00f,  3.34f,  3.58f,  3.34f,  3.08f,  2.84f,  2.64f,  2.34f,  2.03f,  1.92f,  1.84f,
                  1.61f,  1.47f,  1.44f,  1.44f,  1.45f,  1.70f,  2.70f,  6.63f,  19.66f, 38.83f, 53.23f,
                  60.46f, 63.66f, 65.41f, 66.78f, 67.88f, 68.37f, 68.29f, 68.09f, 68.07f}},
    {88, 50, 145, {11.96f, 20.88f, 30.04f, 35.00f, 36.21f, 33.60f, 29.51f, 24.48f, 18.85f, 14.82f, 11.80f,
                   7.60f,  4.41f,  3.94f,  4.26f,  3.38f,  3.14f,  5.48f,  9.82f,  12.86f, 13.55f, 13.32f,
                   13.35f, 13.71f, 14.44f, 15.64f, 17.01f, 17.69f, 17.34f, 16.51f, 15.52f}},
    {1, 124, 190, {17.02f, 25.80f, 34.49f, 42.27f, 51.16f, 57.69f, 59.64f, 59.72f, 58.11f, 54.77f, 50.01f,
                   43.16f, 34.76f, 26.02f, 17.79f, 10.47f, 5.14f,  2.53f,  1.53f,  1.15f,  0.94f,  0.83f,
                   0.82f,  0.86f,  0.93f,  1.16f,  1.46f,  1.62f,  1.52f,  1.33f,  1.05f}},
};

// The process-wide turn of the samples: the first press gives sample 1.
int gSampleTurn = 0;

// Kept untranslated: measureChannelMeasure stores the translated text as the status, and
// refreshMeasuredStatus translates this again to recognise it. Both sides have to go through the
// same translation or the sample message turns red.
const char* const kSampleStatus = "Sample data, no instrument reading";

std::string n(int32_t value) { return std::to_string(value); }

std::string tr(const char* text) { return ApplicationServices::translate(text); }

// The pane's objects as they are placed under the row: id and distance from the pane's top.
const struct {
    // The ids have to match those createChannelMeasureObjects gives its objects.
    // showChannelMeasure looks them up by name and passes silently over one it does not find.
    const char* id;
    // The header box is 58 high, so the list at 58 starts right under it. The lower band runs from
    // 158 to 192, which leaves the 20 high buttons at 162 a margin of 4 above and 10 below.
    int32_t dy;
} kPaneObjects[] = {
    {"channelMeasureHeader", 0},   {"channelMeasureOrigin", 0},        {"channelMeasureOriginBrowse", 0},
    {"channelMeasureSwatch", 0},   {"sensorPluginsCombo4Measure", 28}, {"channelMeasuredColorsList", 58},
    {"channelMeasureLow", 158},    {"channelMeasureApply", 162},       {"channelMeasureMeasure", 162},
    {"channelMeasureCancel", 162},
};

// Builds the XML of a hidden button at y 0; showChannelMeasure gives it its real height in the
// panel later. The label is translated and escaped here, but id, x and action go in as they are,
// so they must not contain a single quote.
std::string button(const std::string& id, const std::string& x, int32_t width, const std::string& action,
                   const char* label)
{
    return "<root type='rect'><VBox id='" + id + "' visible='false' x='" + x + "' y='0' width='" + n(width) +
           "' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
           "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)' onClick='" +
           action +
           "'/><textField id='text' y='2' height='15' width='100%' margin='0' align='center' color='white' "
           "fontSize='13' text='" +
           xmlEscape(tr(label)) + "'/></root>";
}

std::string replaced(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

} // namespace

// ---- one measured colour ----

std::string measuredColor::makeRGBString() const
{
    // Takes components from 0 to 1 and drops the fraction rather than rounding: 88, 50 and 145 out
    // of 255 give 34%, 19% and 56%, and an alpha of 1 gives 100%.
    const auto percent = [](float v) { return std::to_string(static_cast<int32_t>(v * 100)) + "%"; };
    return "rgba(" + percent(color.x) + "," + percent(color.y) + "," + percent(color.z) + "," + percent(color.w) + ")";
}

// ---- names and folders ----

std::string qorChannelsPanel::makeMeasuredChannelName(const std::string& name, const std::string& stamp)
{
    return name + " (" + stamp + ")";
}

// Undoes makeMeasuredChannelName for a name that ends in a stamp, so that a measured channel finds
// the folder of the channel it came from. A name without parentheses, or with something other than
// a stamp in the last pair, comes back unchanged, which keeps a channel name such as "Gold (matt)"
// whole.
std::string qorChannelsPanel::getOriginalMeasuredChannelName(const std::string& name)
{
    // The last parenthesis is taken because the stamp is appended at the end; earlier ones belong
    // to the channel's own name.
    const size_t open = name.rfind('(');
    const size_t close = name.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return name;
    int year, month, day, hour, minute, second;
    // All six numbers have to be read. The time parts are separated by blanks here, not colons,
    // which is the form storeMeasuredColor gives a name when it replaces its colons.
    if (std::sscanf(name.c_str() + open + 1, "%4d-%2d-%2d %2d %2d %2d", &year, &month, &day, &hour, &minute, &second) <
        6)
        return name;
    size_t end = open;
    // Drops the blank before the parenthesis: for "Gold (" the parenthesis is at 5 and the cut
    // moves back to 4. The unsigned cast keeps the bytes of accented letters, negative in a signed
    // char, from counting as blanks.
    while (end > 0 && static_cast<unsigned char>(name[end - 1]) <= 32)
        --end;
    return name.substr(0, end);
}

// Returns the file's content byte for byte, without trimming, or an empty string when the file
// cannot be opened.
std::string qorChannelsPanel::getMeasurementFolderPath()
{
    std::ifstream file(commonFolders::getSharedSupportPath("KX/measurements_folder.txt", true), std::ios::binary);
    if (!file)
        return "";
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Returns the folder with a trailing slash, since populateMeasuredColorListForChannel appends file
// names to it directly. An empty result means the name cannot be used as a folder, and callers
// have to test for it before touching the disk.
std::string qorChannelsPanel::measuredColorsFolder(const std::string& channelName)
{
    // The channel's name comes from the server: it may name a folder, never leave one.
    const std::string base = getOriginalMeasuredChannelName(channelName);
    // Tested on the name without its stamp, because that is the part that goes into the path. Two
    // dots are refused anywhere in it, so "a..b" gets no folder either.
    if (base.empty() || base.find('/') != std::string::npos || base.find("..") != std::string::npos)
        return "";
    return commonFolders::getUserTmpPath("measured_colors", false) + base + "/";
}

// ---- the pane's objects ----

void qorChannelsPanel::createChannelMeasureObjects()
{
    auto v = viewer();
    auto layer = v ? v->ui() : nullptr;
    if (!layer)
        return;
    const std::string header =
        "<root type='rect'><VBox id='channelMeasureHeader' visible='false' x='100%-450' y='0' width='450' "
        "height='58' shadow='off' color='rgba(25%,25%,25%,100%)'/>"
        "<textField id='lastMeasuredLabel' x='215' y='30' width='170' height='13' align='left' color='white' "
        "fontSize='11' text=' '/>"
        "<textField id='measureStatusLabel' x='215' y='43' width='170' height='13' align='left' color='white' "
        "fontSize='11' text=' '/></root>";
    const std::string origin = "<root type='rect'><VBox id='channelMeasureOrigin' visible='false' x='100%-440' "
                               "y='0' width='270' height='24' shadow='off' color='rgba(20%,20%,20%,100%)'/>"
                               "<textField id='text' x='4' y='4' width='100%-8' height='16' align='left' "
                               "color='white' fontSize='11' text='" +
                               xmlEscape(mMeasurementFolder.empty() ? tr("Measured colours") : mMeasurementFolder) +
                               "'/></root>";
    const std::string browse = button("channelMeasureOriginBrowse", "100%-165", 90, "browseMeasFolder()", "BROWSE");
    const std::string swatch = "<root type='colorSwatch'><VBox id='channelMeasureSwatch' visible='false' "
                               "x='100%-65' y='0' width='55' height='52' color='rgba(0%,0%,0%,0%)'/>"
                               "<colorSwatch x='0' y='0' width='55' height='52' color='black' "
                               "borderColor='white'/></root>";
    std::vector<std::string> plugins, data;
    // Without the calibration library's object both vectors stay empty and the combo box is built
    // with no entries.
    if (qorSDK)
        plugins = qorSDK->sensorPlugins();
    // One encoded entry per plug-in, in the same order, so that names and data stay paired by
    // position.
    for (const std::string& name : plugins)
        data.push_back(Base64::encode(name));
    const std::string instruments = qorUIObjectsLayer::makeComboBox(
        "sensorPluginsCombo4Measure", "channels", "100%-440", "0", 200, 200, 24, 24, "rgb(25%,25%,25%)",
        "rgb(25%,25%,25%)", "black", "white", plugins, data, {}, false, "dark grey", "dark grey", "white", false,
        "sourceMeasurePluginCombo.changedTo");
    const std::string list =
        qorUIObjectsLayer::makeComboBox("channelMeasuredColorsList", "channels", "100%-440", "0", 424, 98, 24, 22,
                                        "rgb(25%,25%,25%)", "rgb(25%,25%,25%)", "black", "white", {}, {}, {}, false,
                                        "dark grey", "grey", "white", false, "measOriginSelected");
    const std::string low = "<root type='rect'><VBox id='channelMeasureLow' visible='false' x='100%-450' y='0' "
                            "width='450' height='34' shadow='off' color='rgba(20%,20%,20%,100%)'/></root>";
    // The x offsets leave gaps of 10: CANCEL spans 310 to 210 from the right edge, MEASURE 200 to
    // 110 and APPLY 100 to 10. A change of width has to move the neighbours too.
    const std::string apply = button("channelMeasureApply", "100%-100", 90, "applyChannelMeasure()", "APPLY");
    const std::string measure = button("channelMeasureMeasure", "100%-200", 90, "measureChannelMeasure()", "MEASURE");
    const std::string cancel = button("channelMeasureCancel", "100%-310", 100, "cancelChannelMeasure()", "CANCEL");
    const paneObject objects[] = {
        {"channelMeasureHeader", "rect", header},
        {"channelMeasureOrigin", "rect", origin},
        {"channelMeasureOriginBrowse", "rect", browse},
        {"channelMeasureSwatch", "colorSwatch", swatch},
        {"sensorPluginsCombo4Measure", "comboBox", instruments},
        {"channelMeasuredColorsList", "comboBox", list},
        {"channelMeasureLow", "rect", low},
        {"channelMeasureApply", "rect", apply},
        {"channelMeasureMeasure", "rect", measure},
        {"channelMeasureCancel", "rect", cancel},
    };
    addPaneObjects(layer, objects);
}

// ---- opening and closing ----

void qorChannelsPanel::showChannelMeasure(int32_t index, bool show)
{
    auto row = index == -1 ? nullptr : getChannelItemByIndex(index);
    if (!row || objectShows("channelInfoHeader"))
        return;
    // The edit-colour area blocks opening only; closing goes on, so that the pane can still be
    // taken away.
    if (show && editColorAreaShows())
        return;
    auto v = viewer();
    if (!v)
        return;
    mOpenPaneRow = show ? index : -1;
    row->mSelected = show;
    // A new opening starts without a measurement, so an earlier channel's result does not count
    // for this one.
    if (show)
        mHasMeasurement = false;
    // Kept outside the panel because the panel is rebuilt: createChannelsPanel reads this index
    // and opens the pane again under the same row. It has to return to -1 on closing or the next
    // rebuild would reopen the pane.
    v->mPanels->mMeasurePaneChannel = show ? index : -1;
    const int32_t y = paneTopUnder(index);
    for (const auto& placed : kPaneObjects) {
        auto object = findUIObject(placed.id);
        if (!object)
            continue;
        object->setVisible(show);
        if (show)
            movePaneObject(object, y + placed.dy);
    }
    if (show) {
        // mHasMeasurement was just cleared, so APPLY starts disabled. Loading the stored colours
        // has to come after this, as storeMeasuredColor enables the button again when a file
        // yields a colour.
        if (auto apply = findUIObject("channelMeasureApply"))
            apply->setEnable(mHasMeasurement);
        if (auto measure = findUIObject("channelMeasureMeasure"))
            measure->setEnable(true);
    }
    checkResizePantone(0, show);
    // createChannelsPanel copies this value back into mPantoneSplit after it has reopened a pane.
    v->mPanels->mLibraryDividerSaved = v->mPanels->mPantoneSplit;
    if (show)
        populateMeasuredColorListForChannel(row->mName);
    setNeedsDisplay();
}

// ---- the list ----

void qorChannelsPanel::populateMeasuredColorListForChannel(const std::string& channelName)
{
    // Cleared before the early returns below, each of which refreshes the list, so a failure shows
    // an empty list and not the previous channel's colours.
    mMeasuredColors.clear();
    const std::string folder = measuredColorsFolder(channelName);
    std::error_code error;
    if (folder.empty() || !folderExists(folder)) {
        // A missing folder is created for later files. The error code overload keeps a failure
        // from throwing, and the list is simply empty.
        if (!folder.empty())
            std::filesystem::create_directories(folder, error);
        refreshMeasuredColorList();
        return;
    }
    std::unique_ptr<SpotColor> engine;
    // The constructor throws when the colour engine cannot start; caught here, that costs the list
    // its colours and not the viewer its run.
    try {
        engine = std::make_unique<SpotColor>();
    } catch (const CannotInitializeCMMException&) {
        refreshMeasuredColorList();
        return;
    }
    const std::string profile = SpotColor::defaultDisplayProfilePath();
    const float* matrix = engine->getXYZ2RGBMatrix(profile.c_str());
    Bitmap* table = engine->getRGB2RGBLut(profile.c_str());
    if (!table || !matrix) {
        refreshMeasuredColorList();
        return;
    }
    PixelAccessNearestNeighbor lookup(*table, 0);
    for (const auto& entry : MiscServices::getEntriesForDirectoryAtPath(folder, nullptr, false)) {
        const auto name = entry.find("filename");
        if (name == entry.end())
            continue;
        std::string extension = std::filesystem::path(name->second).extension().string();
        // Lower case makes ".CXF" match as well. The unsigned parameter matters because tolower is
        // undefined for negative values.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension != ".cxf")
            continue;
        const std::string path = folder + name->second;
        qorCxF cxf;
        // A file that cannot be read is reported and passed over, and the remaining ones still
        // load.
        if (cxf.read(path, false) != 0) {
            std::fprintf(stderr, "Failed reading CxF file:%s\n", path.c_str());
            continue;
        }
        for (const cxfInkSet& inkSet : cxf.mInkSets) {
            const cxfMeas* full = inkSet.find("PAPER_100");
            if (!full)
                continue;
            // makeRGBSwatch fills in the measurement's swatch, and the ink set is held as const,
            // so the work is done on a copy.
            cxfMeas meas = *full;
            meas.makeRGBSwatch(engine.get(), lookup, matrix);
            // The swatch holds 0 to 255 while the record takes 0 to 1, the range makeRGBString
            // turns into percent.
            const qorVector4 colour{meas.mSwatch[0] / 255.0f, meas.mSwatch[1] / 255.0f, meas.mSwatch[2] / 255.0f, 1};
            // Each colour goes to the front, so the list shows the reverse of the reading order,
            // and beyond 16 the ones read first drop out.
            storeMeasuredColor(meas.mName, colour, spectrumFrom400nm(meas));
        }
    }
    engine.reset();
    refreshMeasuredColorList();
}

// Shared by the file loader and the MEASURE button: puts a colour at the head of the list, trims
// it, redraws it and enables APPLY.
void qorChannelsPanel::storeMeasuredColor(const std::string& name, const qorVector4& colour,
                                          const std::vector<float>& spectrum)
{
    measuredColor record;
    // With blanks for colons, a time such as 10:20:30 fits the pattern
    // getOriginalMeasuredChannelName reads.
    record.name = replaced(name, ':', ' ');
    record.color = colour;
    record.spectrum = spectrum;
    const auto same = std::find_if(mMeasuredColors.begin(), mMeasuredColors.end(),
                                   [&](const measuredColor& m) { return m.name == name; });
    if (same != mMeasuredColors.end())
        mMeasuredColors.erase(same);
    // The front place matters: refreshMeasuredColorList marks the first entry as selected, so the
    // latest colour becomes the current one.
    mMeasuredColors.insert(mMeasuredColors.begin(), std::move(record));
    if (mMeasuredColors.size() > kMaxMeasuredColors)
        mMeasuredColors.resize(kMaxMeasuredColors);
    refreshMeasuredColorList();
    if (auto apply = findUIObject("channelMeasureApply"))
        apply->setEnable(true);
}

// Rebuilds the whole list from mMeasuredColors. With no colours the bare root element is still
// sent, which is how old entries leave the display.
void qorChannelsPanel::refreshMeasuredColorList()
{
    std::string xml = "<root>";
    for (size_t k = 0; k < mMeasuredColors.size(); ++k) {
        xml += std::string("<listItem color='") + (k % 2 ? "grey" : "dark grey") + "' height='22'";
        if (k == 0)
            xml += " selected='true'";
        xml += " text='" + xmlEscape(mMeasuredColors[k].name) + "' textColor='white' colorSwatch='" +
               mMeasuredColors[k].makeRGBString() + "' swatchWidth='50'></listItem>\n";
    }
    xml += "</root>";
    if (auto list = std::dynamic_pointer_cast<qorUIObjectListView>(findUIObject("channelMeasuredColorsList")))
        list->setData(xml);
    setNeedsDisplay();
}

void qorChannelsPanel::refreshLastMeasuredMessage()
{
    auto header = findUIObjectRect("channelMeasureHeader");
    if (auto field = header ? header->findTextField("lastMeasuredLabel") : nullptr)
        field->setText(mLastMeasured);
}

void qorChannelsPanel::refreshMeasuredStatus()
{
    auto header = findUIObjectRect("channelMeasureHeader");
    auto field = header ? header->findTextField("measureStatusLabel") : nullptr;
    if (!field)
        return;
    field->setText(mMeasureStatus);
    // A status starting with "success" is green, the sample text white and anything else red. A
    // status shorter than seven characters, the cleared one included, simply compares unequal.
    if (mMeasureStatus.compare(0, 7, "success") == 0)
        field->setTextColor({0, 1, 0, 1});
    else if (mMeasureStatus == tr(kSampleStatus))
        field->setTextColor({1, 1, 1, 1});
    else
        field->setTextColor({1, 0, 0, 1});
}

void qorChannelsPanel::refreshMeasuredColor()
{
    if (!findUIObject("channelMeasureHeader"))
        return;
    if (auto swatch = std::dynamic_pointer_cast<qorUIObjectColorSwatch>(findUIObject("channelMeasureSwatch")))
        if (swatch->mSwatch)
            swatch->mSwatch->mColor = mLastMeasuredColor;
}

// ---- the viewer's handlers ----

void qorViewer::showChannelMeasure(int32_t index)
{
    auto panel = getChannelsPanel();
    if (!panel || !panel->findUIObject("channelMeasureHeader"))
        return;
    panel->showChannelMeasure(index, !panel->objectShows("channelMeasureHeader"));
}

void qorViewer::measureChannelMeasure()
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    panel->mMeasureStatus.clear();
    panel->refreshMeasuredStatus();
    // No instrument is read: the sample is named and reported as one, never as a reading.
    panel->mMeasureStatus = ApplicationServices::translate(kSampleStatus);
    // Taken before the colour is stored, because the stamp becomes part of the record's name and
    // is also the text shown as the last measurement.
    panel->mLastMeasured = MiscServices::getCurrentLocalDateTime();
    // Advances before use: from 0 the presses take entries 1, 2, 0 and then 1 again. The turn is
    // shared by all channels and is not reset when a pane closes.
    gSampleTurn = (gSampleTurn + 1) % 3;
    const SampleMeasurement& sample = kSamples[gSampleTurn];
    panel->mLastMeasuredColor = {sample.r / 255.0f, sample.g / 255.0f, sample.b / 255.0f, 1};
    panel->storeMeasuredColor(qorChannelsPanel::makeMeasuredChannelName("CSS-110 sample", panel->mLastMeasured),
                              panel->mLastMeasuredColor,
                              std::vector<float>(std::begin(sample.spectrum), std::end(sample.spectrum)));
    panel->mHasMeasurement = true;
    panel->refreshLastMeasuredMessage();
    panel->refreshMeasuredStatus();
    panel->refreshMeasuredColor();
}

void qorViewer::cancelChannelMeasure()
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    // Clears the message before closing so that the next opening does not show the old one. The
    // stored colours stay until the next opening empties the list.
    panel->mMeasureStatus.clear();
    panel->refreshMeasuredStatus();
    panel->showChannelMeasure(panel->mOpenPaneRow, false);
    panel->uneditChannels();
}

void qorViewer::sourceMeasurePluginCombochangedTo(const std::string& name)
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    panel->mMeasurePlugin = name;
    if (auto measure = panel->findUIObject("channelMeasureMeasure"))
        measure->setEnable(true);
}

void qorViewer::browseMeasFolder() {}
