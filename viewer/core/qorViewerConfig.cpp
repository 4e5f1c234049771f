// The viewer configuration: reading and writing "viewer.cfg", the fallback to
// "viewer.xml", metamerism targets and the displays left unmanaged.
#include "viewer/core/qorViewerConfig.h"

#include "foundation/ApplicationServices.h"
#include "foundation/atomicFile.h"
#include "foundation/HandyServices.h"
#include "foundation/logz.h"
#include "foundation/myXmlDoc.h"
#include "foundation/qorPathFormat.h"
#include "foundation/utils.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>

namespace {

logz gConfigLog("viewerConfig", "", true);

const char* const kConfigFileName = "viewer.cfg";
const char* const kOldConfigFileName = "viewer.xml";

// Window positions were once stored as unsigned 16-bit numbers: a value past this one is
// a negative position that wrapped.
constexpr int32_t kWrappedPositionLimit = 30000;
constexpr int32_t kWrappedPositionSpan = 65536;

// The stream's default formatting (six significant digits), whatever the user's locale.
template <class Number>
std::string formatNumber(Number value)
{
    // The classic locale keeps the decimal sign a point. A comma from the user's locale would look
    // like a separator to parseTriple(). Six digits turn 123.4567 into "123.457".
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Hands each element below the root of the stored XML file at `path` to `visit` with its
// name; false, visiting nothing, when the file does not parse.
bool visitStoredElements(const std::string& path,
                         const std::function<void(xmlNodePtr node, const std::string& name)>& visit)
{
    // The parsed document lives only for the duration of this call. The visitor must copy what it
    // wants to keep from a node, since xmlFreeDoc() below releases the whole tree.
    xmlDocPtr doc = readOutsideXmlFile(path.c_str(), kXmlParseStrictOptions);
    if (!doc)
        return false;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // A document without a root element counts as parsed: the loop does not run and the result is
    // still true. Text and comment nodes between the elements are passed over.
    for (xmlNodePtr node = root ? root->children : nullptr; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE)
            visit(node, reinterpret_cast<const char*>(node->name));
    xmlFreeDoc(doc);
    return true;
}

// A stored position as the integer the file holds; values no integer can hold are
// clamped rather than converted into nonsense.
int64_t truncatePosition(double value)
{
    // NaN compares false with both limits below, so it would reach the cast unclamped, where
    // converting it to an integer is undefined. It becomes 0 here.
    if (std::isnan(value))
        return 0;
    // A double holds both ends of the 32-bit range exactly, so a clamped value is certain to fit
    // an int32_t as well.
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    if (value < kLow)
        value = kLow;
    if (value > kHigh)
        value = kHigh;
    // The cast cuts toward zero: 12.7 gives 12 and -12.7 gives -12.
    return static_cast<int64_t>(value);
}

// One line of the file holds one value: a line break inside a display or user name
// would start a line of its own and so add a key. Such characters are dropped.
std::string fileValue(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, the bytes of a UTF-8 character are negative and would fail the
        // comparison with 0x20. As unsigned values they pass, so accented names are kept.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f)
            out += c;
    }
    return out;
}

// The key is written as given and must already hold its section, the ":" and the closing "=",
// because load() skips a line that lacks either sign. Only the value is filtered.
void appendLine(std::string& out, const char* key, const std::string& value)
{
    out += key;
    out += fileValue(value);
    out += '\n';
}

std::string flagText(bool on) { return on ? "1" : "0"; }

// strtol() stops at the first character that is not part of a number, so "2x" gives 2 and text
// without leading digits gives 0.
int32_t atoiPiece(const std::string& text) { return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)); }

// Turns "0,2" into the indices 0 and 2. The result is never empty: empty text ends up as the
// single display 0.
std::vector<int32_t> parseDisplays(const std::string& text)
{
    std::vector<int32_t> displays;
    for (const std::string& piece : uiUtils::split(text, ','))
        displays.push_back(atoiPiece(piece));
    if (displays.empty())
        displays.push_back(0);
    return displays;
}

// A stored 65436 comes back as 65436 - 65536 = -100, while 30000 and everything below it, negative
// numbers included, stays as it is. load() applies this to the four edges of the floating window.
int32_t unwrapPosition(int32_t value) { return value > kWrappedPositionLimit ? value - kWrappedPositionSpan : value; }

// Three numbers separated by ","; false unless there are exactly three.
bool parseTriple(const std::string& text, float& first, float& second, float& third)
{
    // The outputs are written only once the count is known to be right, so on false the caller's
    // three numbers are untouched.
    const std::vector<std::string> parts = uiUtils::split(text, ',');
    if (parts.size() != 3)
        return false;
    first = uiUtils::string2Float(parts[0]);
    second = uiUtils::string2Float(parts[1]);
    third = uiUtils::string2Float(parts[2]);
    return true;
}

} // namespace

// ---- unmanagedDisplays -----------------------------------------------------------

bool unmanagedDisplays::find(const std::string& name) const
{
    // The comparison is exact, including case and any trailing display number. Nothing is stripped
    // here, unlike in metamerismOptions::find().
    for (const std::string& entry : *this)
        if (entry == name)
            return true;
    return false;
}

// Adding a name that is already listed changes nothing, so repeated calls do not lengthen the
// stored text.
void unmanagedDisplays::add(const std::string& name)
{
    if (!find(name))
        push_back(name);
}

void unmanagedDisplays::remove(const std::string& name)
{
    for (auto it = begin(); it != end(); ++it)
        if (*it == name) {
            // Erasing invalidates the iterator, so the loop must end here. Only the first entry of
            // that name goes.
            erase(it);
            return;
        }
}

// Replaces the whole list with the names found between the "|" signs, so calibration values can be
// reread without piling up old entries.
void unmanagedDisplays::fill(const std::string& text)
{
    clear();
    uiUtils::split(text, '|', *this);
}

// The inverse of fill(): the separator stands only between names, so two entries give "A|B" and an
// empty list gives empty text.
std::string unmanagedDisplays::collect() const
{
    std::string out;
    for (size_t i = 0; i < size(); ++i) {
        if (i != 0)
            out += '|';
        out += (*this)[i];
    }
    return out;
}

// ---- metamerismTarget ------------------------------------------------------------

void (*metamerismTarget::sScaleVideoLUTs)(int32_t, float, float, float, bool) = nullptr;

// The field order is a storage format that parseString() takes apart by position. User "ann" on
// display "Left" with 255, 250, 240, then 95, 0, -2, enabled, gives
// "ann#Left:255,250,240:95,0,-2:1".
std::string metamerismTarget::makeString() const
{
    return userName + "#" + displayName + ":" + formatNumber(red) + "," + formatNumber(green) + "," +
           formatNumber(blue) + ":" + formatNumber(L) + "," + formatNumber(a) + "," + formatNumber(b) + ":" +
           flagText(enabled);
}

// Reads the text in the order makeString() writes it. Every part is optional: a missing piece, or
// a group that does not have exactly three numbers, leaves the fields it would set at their
// present values.
void metamerismTarget::parseString(const std::string& text)
{
    std::string rest = text;
    const size_t hash = text.find('#');
    // The first "#" ends the user name. Without one, userName is left alone and the whole text is
    // read as the display name and what follows it.
    if (hash != std::string::npos) {
        userName = text.substr(0, hash);
        rest = text.substr(hash + 1);
    }
    const std::vector<std::string> pieces = uiUtils::split(rest, ':');
    if (!pieces.empty())
        displayName = pieces[0];
    // The groups are parsed into temporaries so that a malformed one cannot change part of a
    // colour.
    float first = 0, second = 0, third = 0;
    if (pieces.size() >= 2 && parseTriple(pieces[1], first, second, third)) {
        red = first;
        green = second;
        blue = third;
    }
    if (pieces.size() >= 3 && parseTriple(pieces[2], first, second, third)) {
        L = first;
        a = second;
        b = third;
    }
    // Only the exact text "1" enables the target; any other fourth piece disables it.
    if (pieces.size() >= 4)
        enabled = pieces[3] == "1";
}

// Hands the three colour levels to the video table hook, scaled from 0..255 to 0..1, so 255
// becomes 1.0 and 51 becomes 0.2. L, a and b are not passed on, and the enabled flag is not
// consulted, so the caller decides whether the target is to be applied.
void metamerismTarget::applyToDisplay(int32_t displayIndex) const
{
    // The hook is a static pointer that starts as null. Until something sets it, a target is
    // logged and skipped.
    if (!sScaleVideoLUTs) {
        gConfigLog.printf("metamerism target for display %d not applied: no video table service\n", displayIndex);
        return;
    }
    sScaleVideoLUTs(displayIndex, red / 255.0f, green / 255.0f, blue / 255.0f, true);
}

// ---- metamerismOptions -----------------------------------------------------------

void metamerismOptions::fill(const std::string& text)
{
    clear();
    for (const std::string& piece : uiUtils::split(text, '|')) {
        // A fresh target for each piece: parseString() leaves absent fields alone, so a reused
        // object would carry values over from the previous entry.
        metamerismTarget target;
        target.parseString(piece);
        push_back(target);
    }
}

std::string metamerismOptions::collect() const
{
    std::string out;
    for (size_t i = 0; i < size(); ++i) {
        if (i != 0)
            out += '|';
        out += (*this)[i].makeString();
    }
    return out;
}

// Finds the target of one user on one display, or null. Only the name asked for is stripped, so it
// matches entries stored in the stripped form that add() writes. The pointer leads into the list
// itself and must not be kept across a change to the list.
metamerismTarget* metamerismOptions::find(const std::string& user, const std::string& display)
{
    const std::string stripped = stripDisplayName(display);
    for (metamerismTarget& target : *this)
        if (target.userName == user && target.displayName == stripped)
            return &target;
    return nullptr;
}

// The target is taken by value because its display name is shortened before it is stored. When
// find() already knows the user and display, that entry is overwritten in place and keeps its
// position; otherwise the target goes to the end.
void metamerismOptions::add(metamerismTarget target)
{
    target.displayName = stripDisplayName(target.displayName);
    if (metamerismTarget* existing = find(target.userName, target.displayName)) {
        *existing = target;
        return;
    }
    push_back(target);
}

// Drops a trailing space and single digit from 1 to 9, so "Left 2" becomes "Left". "Left 10" and
// "Left 0" stay whole, and the length check keeps a name such as " 1" from becoming empty.
std::string metamerismOptions::stripDisplayName(const std::string& name)
{
    const size_t n = name.size();
    if (n >= 3 && name[n - 2] == ' ' && name[n - 1] >= '1' && name[n - 1] <= '9')
        return name.substr(0, n - 2);
    return name;
}

// ---- qorViewerConfig -------------------------------------------------------------

qorViewerConfig::qorViewerConfig() = default;

// The list owns its positions as plain pointers. They come in through storeImagePosition() and are
// deleted either in removeImagePosition() or here.
qorViewerConfig::~qorViewerConfig()
{
    for (qorViewerConfigImagePosition* position : imagePositions)
        delete position;
}

std::string qorViewerConfig::configsFolder() { return commonFolders::getUserTmpPath("Configs"); }

std::string qorViewerConfig::configFilePath() { return qorDir(configsFolder()).filePath(kConfigFileName); }

std::string qorViewerConfig::oldConfigFilePath() { return qorDir(configsFolder()).filePath(kOldConfigFileName); }

// The default stands in only for a missing key. A line such as "viewerState:panelSelected=" stores
// an empty value, and that empty text is what comes back.
std::string qorViewerConfig::getValueStr(const std::string& key, const std::string& def) const
{
    const auto it = values.find(key);
    return it == values.end() ? def : it->second;
}

// The type of the default picks the overload: 0 reads an integer, 0.6f a float and false a flag. A
// double such as 0.6 would be ambiguous and not compile.
int32_t qorViewerConfig::getValue(const std::string& key, int32_t def) const
{
    const auto it = values.find(key);
    return it == values.end() ? def : uiUtils::string2Int(it->second);
}

float qorViewerConfig::getValue(const std::string& key, float def) const
{
    const auto it = values.find(key);
    return it == values.end() ? def : uiUtils::string2Float(it->second);
}

// A key that is present is true only when its number is 1. Any other number gives false, even
// where the default is true.
bool qorViewerConfig::getValue(const std::string& key, bool def) const
{
    const auto it = values.find(key);
    return it == values.end() ? def : uiUtils::string2Int(it->second) == 1;
}

// With no displays listed, every display counts as managed and the unmanaged names are not looked
// at.
bool qorViewerConfig::isDisplayManaged(const std::string& name) const
{
    if (displays.empty())
        return true;
    return !unmanaged.find(name);
}

// Fills the configuration from "viewer.cfg", or from the old XML file when a full load finds no
// "viewer.cfg". With calibrationOnly set, the desktop and window state in memory is left alone,
// which save() relies on.
void qorViewerConfig::load(bool calibrationOnly, bool withLayout)
{
    // Set before anything is read, so a first run without any file still allows save() to create
    // one.
    loaded = true;

    const std::string path = configFilePath();
    if (!qorFileInfo(path).existsAsFile()) {
        // Rereading the calibration values only serves to keep what another writer put
        // in "viewer.cfg"; without the file there is none, and the old file would
        // replace the values this configuration holds (the layout's among them).
        if (!calibrationOnly)
            loadOld();
        return;
    }

    // Keys left from an earlier load would otherwise survive after being removed from the file,
    // and hide the defaults.
    values.clear();
    std::vector<std::string> lines;
    if (!ApplicationServices::readTextFile(path.c_str(), lines))
        return;
    for (const std::string& line : lines) {
        // The line is cut at its first "=", so a value may hold further "=" signs.
        // "calibration:maskOver=1" gives the key "calibration:maskOver" and the value "1". Lines
        // without "=" or without any ":" are skipped, and of a repeated key the last line wins.
        const size_t equals = line.find('=');
        if (equals == std::string::npos || line.find(':') == std::string::npos)
            continue;
        values[line.substr(0, equals)] = line.substr(equals + 1);
    }

    if (!calibrationOnly) {
        displays = parseDisplays(getValueStr("desktop:displays", ""));
        // The file stores full screen, while the member stores its opposite.
        // formatDesktopAndViewerState() inverts it again when writing.
        mFloating = !getValue("viewerState:wasFullScreen", false);
        lastFloatingLeft = unwrapPosition(getValue("viewerState:lastFloatingLeft", 0));
        lastFloatingTop = unwrapPosition(getValue("viewerState:lastFloatingTop", 0));
        lastFloatingRight = unwrapPosition(getValue("viewerState:lastFloatingRight", 0));
        lastFloatingBottom = unwrapPosition(getValue("viewerState:lastFloatingBottom", 0));
        panelSelected = getValueStr("viewerState:panelSelected", "infos");
        panelLocked = getValue("viewerState:panelLocked", false);
        toolbarLocked = getValue("viewerState:toolbarLocked", false);
        navigationObjectEnabled = getValue("viewerState:navigationObjectEnabled", true);
        thumbnailsBarEnabled = getValue("viewerState:thumbnailsBarEnabled", true);
        tilesDownloadProgressEnabled = getValue("viewerState:tilesDownloadProgressEnabled", true);
        imgHighlightEnabled = getValue("viewerState:imgHighlightEnabled", true);
        imgBackgroundWhitePoint = getValue("viewerState:imgBackgroundWhitePoint", true);
        autoNotesRefresh = getValue("viewerState:autoNotesRefresh", false);
        uvOn = getValue("viewerState:uvOn", true);
    }

    readCalibrationValues();

    // The default given to getValueStr() does not cover a key stored with an empty value, so the
    // panel name is filled in again here.
    if (panelSelected.empty())
        panelSelected = "infos";
    if (withLayout)
        loadLayout();
}

// Works from the parsed lines in `values`, so load() must have filled them first. A missing key
// resets its member to the default instead of keeping the present value. The keys must match those
// written by formatCalibration().
void qorViewerConfig::readCalibrationValues()
{
    lastSelectedDisplayIndex = getValue("calibration:lastSelectedDisplayIndex", 0);
    lastDisplayPlugin = getValueStr("calibration:lastDisplayPlugin", "");
    lastSensorPlugin = getValueStr("calibration:lastSensorPlugin", "");
    showReport = getValue("calibration:showReport", true);
    recalibrate = getValue("calibration:recalibrate", false);
    maskOver = getValue("calibration:maskOver", true);
    eizoSelfCalibration.enabled = getValue("calibration:eizoSelfEnabled", false);
    eizoSelfCalibration.illuminant = getValueStr("calibration:eizoSelfIlluminant", "D50");
    eizoSelfCalibration.luminance = getValue("calibration:eizoSelfLuminance", 160);
    eizoSelfCalibration.scheduleDay = getValueStr("calibration:eizoSelfScheduleDay", "Daily");
    eizoSelfCalibration.scheduleTime = getValueStr("calibration:eizoSelfScheduleTime", "Midnight");
    eizoSelfCalibration.ignoreSelfCalibration = getValue("calibration:ignoreSelfCalibrationOption", false);
    metamerism.fill(getValueStr("calibration:metamerismTargets", ""));
    unmanaged.fill(getValueStr("calibration:unmanagedDisplays", ""));
    lastCorrelationFactor = getValue("calibration:lastCorrelationFactor", 0.6f);
}

// Takes the same settings from attributes of the "desktop", "viewerState" and "calibration"
// elements. An element that is absent leaves its members as they were, while an absent attribute
// is read with its default. Positions are taken without unwrapping, and `values` is not filled.
void qorViewerConfig::loadOld()
{
    const std::string path = oldConfigFilePath();
    if (!qorFileInfo(path).existsAsFile()) {
        // With no old file either, the settings keep their present values, but image positions may
        // still exist in a layout file of their own.
        loadLayout();
        return;
    }
    const bool read = visitStoredElements(path, [this](xmlNodePtr node, const std::string& name) {
        if (name == "desktop") {
            displays = parseDisplays(stringProp(node, "displays", ""));
        } else if (name == "viewerState") {
            mFloating = !boolProp(node, "wasFullScreen", false);
            lastFloatingLeft = floatProp(node, "lastFloatingLeft", 0, 0);
            lastFloatingTop = floatProp(node, "lastFloatingTop", 0, 0);
            lastFloatingRight = floatProp(node, "lastFloatingRight", 0, 0);
            lastFloatingBottom = floatProp(node, "lastFloatingBottom", 0, 0);
            panelSelected = stringProp(node, "panelSelected", "infos");
            panelLocked = boolProp(node, "panelLocked", false);
            toolbarLocked = boolProp(node, "toolbarLocked", false);
            navigationObjectEnabled = boolProp(node, "navigationObjectEnabled", true);
            thumbnailsBarEnabled = boolProp(node, "thumbnailsBarEnabled", true);
            tilesDownloadProgressEnabled = boolProp(node, "tilesDownloadProgressEnabled", true);
            imgHighlightEnabled = boolProp(node, "imgHighlightEnabled", true);
            imgBackgroundWhitePoint = boolProp(node, "imgBackgroundWhitePoint", true);
            autoNotesRefresh = boolProp(node, "autoNotesRefresh", false);
            uvOn = boolProp(node, "uvOn", true);
        } else if (name == "calibration") {
            lastSelectedDisplayIndex = intProp(node, "lastSelectedDisplayIndex", 0, 0);
            lastDisplayPlugin = stringProp(node, "lastDisplayPlugin", "");
            lastSensorPlugin = stringProp(node, "lastSensorPlugin", "");
            showReport = boolProp(node, "showReport", true);
            recalibrate = boolProp(node, "recalibrate", false);
            maskOver = boolProp(node, "maskOver", true);
            eizoSelfCalibration.enabled = boolProp(node, "eizoSelfEnabled", false);
            eizoSelfCalibration.illuminant = stringProp(node, "eizoSelfIlluminant", "D50");
            eizoSelfCalibration.luminance = intProp(node, "eizoSelfLuminance", 160, 0);
            eizoSelfCalibration.scheduleDay = stringProp(node, "eizoSelfScheduleDay", "Daily");
            eizoSelfCalibration.scheduleTime = stringProp(node, "eizoSelfScheduleTime", "Midnight");
            eizoSelfCalibration.ignoreSelfCalibration = boolProp(node, "ignoreSelfCalibrationOption", false);
            metamerism.fill(stringProp(node, "metamerismTargets", ""));
            unmanaged.fill(stringProp(node, "unmanagedDisplays", ""));
            lastCorrelationFactor = floatProp(node, "lastCorrelationFactor", 0.6f, 0);
        }
    });
    // A file that does not parse has visited nothing, so all settings stay as they were and the
    // layout is not read.
    if (!read)
        return;
    if (panelSelected.empty())
        panelSelected = "infos";
    loadLayout();
}

// Writes the part of the file that belongs to this configuration's own state. Each key must be
// spelled as load() reads it; a mismatch would silently bring back the default on the next start.
std::string qorViewerConfig::formatDesktopAndViewerState() const
{
    std::string displaysText;
    for (size_t i = 0; i < displays.size(); ++i) {
        if (i != 0)
            displaysText += ',';
        displaysText += uiUtils::int2String(displays[i]);
    }
    std::string out;
    appendLine(out, "desktop:displays=", displaysText);
    appendLine(out, "viewerState:wasFullScreen=", flagText(!mFloating));
    // Positions are held as fractions but read back through the integer getValue(), so they are
    // cut to whole numbers here: -12.7 is written as "-12".
    appendLine(out, "viewerState:lastFloatingLeft=", uiUtils::int2String(truncatePosition(lastFloatingLeft)));
    appendLine(out, "viewerState:lastFloatingTop=", uiUtils::int2String(truncatePosition(lastFloatingTop)));
    appendLine(out, "viewerState:lastFloatingRight=", uiUtils::int2String(truncatePosition(lastFloatingRight)));
    appendLine(out, "viewerState:lastFloatingBottom=", uiUtils::int2String(truncatePosition(lastFloatingBottom)));
    appendLine(out, "viewerState:panelSelected=", panelSelected);
    appendLine(out, "viewerState:panelLocked=", flagText(panelLocked));
    appendLine(out, "viewerState:toolbarLocked=", flagText(toolbarLocked));
    appendLine(out, "viewerState:navigationObjectEnabled=", flagText(navigationObjectEnabled));
    appendLine(out, "viewerState:thumbnailsBarEnabled=", flagText(thumbnailsBarEnabled));
    appendLine(out, "viewerState:tilesDownloadProgressEnabled=", flagText(tilesDownloadProgressEnabled));
    appendLine(out, "viewerState:imgHighlightEnabled=", flagText(imgHighlightEnabled));
    appendLine(out, "viewerState:imgBackgroundWhitePoint=", flagText(imgBackgroundWhitePoint));
    appendLine(out, "viewerState:autoNotesRefresh=", flagText(autoNotesRefresh));
    appendLine(out, "viewerState:uvOn=", flagText(uvOn));
    return out;
}

// Kept apart from the desktop and viewer state so that save() can reread the calibration values
// before writing them. Empty lists still get a line, with nothing after the "=".
std::string qorViewerConfig::formatCalibration() const
{
    std::string out;
    appendLine(out, "calibration:lastSelectedDisplayIndex=", uiUtils::int2String(lastSelectedDisplayIndex));
    appendLine(out, "calibration:lastDisplayPlugin=", lastDisplayPlugin);
    appendLine(out, "calibration:lastSensorPlugin=", lastSensorPlugin);
    appendLine(out, "calibration:showReport=", flagText(showReport));
    appendLine(out, "calibration:recalibrate=", flagText(recalibrate));
    appendLine(out, "calibration:maskOver=", flagText(maskOver));
    appendLine(out, "calibration:eizoSelfEnabled=", flagText(eizoSelfCalibration.enabled));
    appendLine(out, "calibration:eizoSelfIlluminant=", eizoSelfCalibration.illuminant);
    appendLine(out, "calibration:eizoSelfLuminance=", uiUtils::int2String(eizoSelfCalibration.luminance));
    appendLine(out, "calibration:eizoSelfScheduleDay=", eizoSelfCalibration.scheduleDay);
    appendLine(out, "calibration:eizoSelfScheduleTime=", eizoSelfCalibration.scheduleTime);
    appendLine(out, "calibration:ignoreSelfCalibrationOption=", flagText(eizoSelfCalibration.ignoreSelfCalibration));
    appendLine(out, "calibration:metamerismTargets=", metamerism.collect());
    appendLine(out, "calibration:unmanagedDisplays=", unmanaged.collect());
    appendLine(out, "calibration:lastCorrelationFactor=", formatNumber(lastCorrelationFactor));
    return out;
}

// Writes "viewer.cfg" as a whole, and the layout file too when asked. With rereadCalibration set,
// the calibration part on disk wins over the one in memory, so a caller that has changed
// calibration values itself must pass false to have them stored.
void qorViewerConfig::save(bool rereadCalibration, bool withLayout)
{
    std::fprintf(stderr, "SAVE %d\n", withLayout ? 1 : 0);
    // Before a load the members hold only their initial values, and writing those would replace
    // the user's stored settings.
    if (!loaded) {
        std::fprintf(stderr, "Don't save a config unless it was loaded first\n");
        return;
    }
    std::string text = formatDesktopAndViewerState();
    // Must come before formatCalibration(), which then writes back what another writer has put in
    // the file since the last load. The second argument keeps the image positions in memory from
    // being touched.
    if (rereadCalibration)
        load(true, false);
    text += formatCalibration();

    const std::string folder = configsFolder();
    qorDir(folder).mkdir();
    // A failed write is logged and does not stop the layout below from being saved.
    if (!ApplicationServices::writeTextFile(qorDir(folder).filePath(kConfigFileName).c_str(), text))
        gConfigLog.printf("the viewer configuration could not be written to %s\n", folder.c_str());
    if (withLayout)
        saveLayout();
}

// ---- image positions -------------------------------------------------------------

std::string qorViewerConfig::layoutFileName(const std::string& server, int32_t proofID)
{
    // The server text comes from the session link. A plain host name is kept as it is, so
    // that the files written so far are still found; anything that could lead out of the
    // "Configs" folder or cut the name short is not.
    if (server.find("..") != std::string::npos || server.find('\0') != std::string::npos)
        return "";
    // Separators become "_" so that the server text stays a single file name: "studio/a" with
    // proof 42 gives "layout.studio_a .42.xml".
    std::string part = server;
    for (char& c : part)
        if (c == '/' || c == '\\')
            c = '_';
    // The space before the second point is part of the name. Without it, layout files already on
    // disk would no longer be found.
    return "layout." + part + " ." + std::to_string(proofID) + ".xml";
}

// Depends on layoutServer and layoutProofID, which must be set before a layout is loaded or saved.
// An empty result means there is no usable name, and both loadLayout() and saveLayout() then do
// nothing.
std::string qorViewerConfig::layoutFilePath() const
{
    const std::string name = layoutFileName(layoutServer, layoutProofID);
    if (name.empty()) {
        // fileValue() drops control characters, so a server text with line breaks or a null
        // character still prints as one complete log line.
        gConfigLog.printfRed("no layout file for the server \"%s\": the name would leave the Configs folder\n",
                             fileValue(layoutServer).c_str());
        return "";
    }
    return qorDir(configsFolder()).filePath(name);
}

// Merges the file into the positions already held: an entry replaces the one with the same
// proofImageID, and positions the file does not mention stay. A missing file changes nothing.
void qorViewerConfig::loadLayout()
{
    const std::string path = layoutFilePath();
    if (path.empty() || !qorFileInfo(path).existsAsFile())
        return;
    visitStoredElements(path, [this](xmlNodePtr node, const std::string& name) {
        if (name == "layout") {
            for (xmlNodePtr item = node->children; item; item = item->next) {
                if (item->type != XML_ELEMENT_NODE || xmlStrcmp(item->name, BAD_CAST "imagePos") != 0)
                    continue;
                // Owned by this loop only until storeImagePosition() below puts it in the list.
                auto* position = new qorViewerConfigImagePosition;
                position->proofImageID = intProp(item, "proofImageID", 0, 0);
                position->url = stringProp(item, "url", "");
                position->zoomFactor = floatProp(item, "zoomFactor", 1.0f, 0);
                position->x = floatProp(item, "x", 0, 0);
                position->y = floatProp(item, "y", 0, 0);
                // Read as a float so that a fractional rotation is accepted, then cut to whole
                // units: "90.5" gives 90. The clamping in truncatePosition() makes the narrowing
                // cast harmless.
                position->rotation = static_cast<int32_t>(truncatePosition(floatProp(item, "rotation", 0, 0)));
                // -1 marks an image that has no place in the layout, the same value
                // markImagesAsSelected() sets.
                position->indexInLayout = intProp(item, "indexInLayout", -1, 0);
                position->indexInList = intProp(item, "indexInList", 0, 0);
                position->row = intProp(item, "row", 0, 0);
                position->column = intProp(item, "column", 0, 0);
                position->optimizedCaching = boolProp(item, "optimizedCaching", false);
                position->preemptiveOptimizedCaching = boolProp(item, "preemptiveOptimizedCaching", false);
                storeImagePosition(position);
            }
        } else if (name == "layoutState") {
            imagesSynchEnabled = boolProp(node, "imagesSynchEnabled", true);
        }
    });
}

// Builds the whole document in memory, turns it into bytes and only then replaces the file. The
// element and attribute names must match those loadLayout() looks for.
void qorViewerConfig::saveLayout()
{
    const std::string path = layoutFilePath();
    if (path.empty())
        return;

    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "root");
    xmlDocSetRootElement(doc, root);
    xmlNodePtr layout = xmlNewChild(root, nullptr, BAD_CAST "layout", nullptr);
    // xmlNewProp() copies the value, so temporaries may be passed. It takes plain text, which is
    // escaped on output, so a url containing "&" needs no preparation.
    auto attribute = [](xmlNodePtr node, const char* key, const std::string& value) {
        xmlNewProp(node, BAD_CAST key, BAD_CAST value.c_str());
    };
    // The layout file spells its flags as words, unlike the "1" and "0" that flagText() writes to
    // "viewer.cfg".
    auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
    // Written from the last position to the first; reading appends, so each save and load
    // reverses the list (lookups search from its end).
    for (size_t i = imagePositions.size(); i-- > 0;) {
        const qorViewerConfigImagePosition& position = *imagePositions[i];
        xmlNodePtr item = xmlNewChild(layout, nullptr, BAD_CAST "imagePos", nullptr);
        attribute(item, "url", position.url);
        attribute(item, "proofImageID", std::to_string(position.proofImageID));
        attribute(item, "zoomFactor", formatNumber(position.zoomFactor));
        attribute(item, "x", formatNumber(position.x));
        attribute(item, "y", formatNumber(position.y));
        attribute(item, "rotation", std::to_string(position.rotation));
        attribute(item, "indexInLayout", std::to_string(position.indexInLayout));
        attribute(item, "indexInList", std::to_string(position.indexInList));
        attribute(item, "row", std::to_string(position.row));
        attribute(item, "column", std::to_string(position.column));
        attribute(item, "optimizedCaching", flag(position.optimizedCaching));
        attribute(item, "preemptiveOptimizedCaching", flag(position.preemptiveOptimizedCaching));
    }
    xmlNodePtr state = xmlNewChild(root, nullptr, BAD_CAST "layoutState", nullptr);
    attribute(state, "imagesSynchEnabled", flag(imagesSynchEnabled));

    xmlChar* bytes = nullptr;
    int size = 0;
    // The dump is a separate buffer, so the document can be freed at once. If it fails, bytes
    // stays null and size 0, which the check below counts as not saved.
    xmlDocDumpMemory(doc, &bytes, &size);
    xmlFreeDoc(doc);

    qorDir(configsFolder()).mkdir();
    const bool saved = bytes && size > 0 && writeFileAtomically(path, bytes, static_cast<size_t>(size));
    // Copied at once, because the xmlFree() and logging calls that follow may change errno before
    // the message is built.
    const int error = errno;
    xmlFree(bytes);
    // The old file, or none, is left as it was.
    if (!saved)
        gConfigLog.printfRed("the layout file %s could not be written: %s\n", path.c_str(), std::strerror(error));
}

// Takes ownership of the position. Any entry with the same proofImageID is deleted first, so an
// image has one entry and the newest is at the end. The pointer must therefore be a new object,
// not one already in the list. Null is ignored.
void qorViewerConfig::storeImagePosition(qorViewerConfigImagePosition* position)
{
    if (!position)
        return;
    removeImagePosition(position->proofImageID);
    imagePositions.push_back(position);
}

// Deletes the entry of this image and closes the gap, keeping the order of the others. Pointers to
// it held elsewhere become invalid. An unknown ID changes nothing.
void qorViewerConfig::removeImagePosition(int32_t proofImageID)
{
    for (size_t i = imagePositions.size(); i-- > 0;)
        if (imagePositions[i]->proofImageID == proofImageID) {
            delete imagePositions[i];
            imagePositions.erase(imagePositions.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// Takes images whose url is not given out of the layout by resetting their index, row and column.
// They stay in the list with their zoom, position and rotation, so these are still there when the
// image is shown again. Images that are given are not changed, and an empty list of urls clears
// the place of every image.
void qorViewerConfig::markImagesAsSelected(const std::vector<std::string>& urls)
{
    for (qorViewerConfigImagePosition* position : imagePositions) {
        bool shown = false;
        for (const std::string& url : urls)
            shown = shown || url == position->url;
        if (!shown) {
            position->indexInLayout = -1;
            position->row = 0;
            position->column = 0;
        }
    }
}
