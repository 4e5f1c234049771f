// The viewer's stored state: the displays it uses, window mode and floating rectangle,
// side panel and view toggles, calibration choices, the self-calibration schedule, the
// per-user metamerism corrections and the displays left unmanaged. Kept in "viewer.cfg"
// of the per-user "Configs" folder; the older "viewer.xml" is still read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Where one proof image was last shown; owned by the configuration's image positions
// and written to the proof's layout file.
struct qorViewerConfigImagePosition {
    std::string url;
    int32_t proofImageID = 0;
    int32_t rotation = 0;
    float zoomFactor = 1.0f;
    float x = 0, y = 0;
    int32_t indexInLayout = -1;
    int32_t indexInList = 0;
    int32_t row = 0, column = 0;
    bool optimizedCaching = false;
    bool preemptiveOptimizedCaching = false;
    // Stored while the view was in best fit. Kept in memory only (the layout file has no
    // such attribute): an item made again for the image, in a cell of another size since,
    // is fitted again instead of taking the old cell's fit zoom as a zoom of its own.
    bool fittedToView = false;
};

// The display's own self-calibration, as the calibration dialogs set it up.
struct eizoSelfCalibrationOptions {
    bool enabled = false;
    std::string illuminant = "D50";
    int32_t luminance = 160;
    std::string scheduleDay = "Daily";
    std::string scheduleTime = "Midnight";
    bool ignoreSelfCalibration = false;
};

// Names of the displays the viewer does not colour-manage.
class unmanagedDisplays : public std::vector<std::string> {
public:
    // Exact, case-sensitive comparison.
    bool find(const std::string& name) const;
    void add(const std::string& name);
    void remove(const std::string& name);
    // Clears the list and takes every piece of the text between "|".
    void fill(const std::string& text);
    std::string collect() const;
};

// One user's correction of one display's white (observer metamerism).
class metamerismTarget {
public:
    std::string userName;
    std::string displayName;
    float red = 255, green = 255, blue = 255;
    float L = 100, a = 0, b = 0;
    bool enabled = false;

    // user "#" display ":" r "," g "," b ":" L "," a "," b ":" 1 or 0.
    std::string makeString() const;
    // Takes what the text holds; missing or malformed pieces keep their values.
    void parseString(const std::string& text);
    // Scales the video look-up tables of that display by the target's colour.
    void applyToDisplay(int32_t displayIndex) const;

    // The display calibration widgets own the video look-up tables and install this
    // hook (display index, red, green and blue factors, apply). Without it nothing is
    // scaled.
    static void (*sScaleVideoLUTs)(int32_t displayIndex, float red, float green, float blue, bool apply);
};

class metamerismOptions : public std::vector<metamerismTarget> {
public:
    void fill(const std::string& text);
    std::string collect() const;
    // The target of that user whose display name matches `display` once stripped.
    metamerismTarget* find(const std::string& user, const std::string& display);
    void add(metamerismTarget target);
    // "Name 2" becomes "Name": the number the desktop appends to a second display of
    // the same model. A trailing " 0" is kept.
    static std::string stripDisplayName(const std::string& name);
};

class qorViewerConfig {
public:
    qorViewerConfig();
    ~qorViewerConfig();
    qorViewerConfig(const qorViewerConfig&) = delete;
    qorViewerConfig& operator=(const qorViewerConfig&) = delete;

    // Reads "viewer.cfg" ("viewer.xml" when it is missing). With calibrationOnly only
    // the calibration values are taken. Marks the configuration loaded in any case.
    void load(bool calibrationOnly, bool withLayout);
    // Writes "viewer.cfg" whole. With rereadCalibration the calibration values another
    // writer put in the file since are kept. Refused until the configuration was loaded.
    void save(bool rereadCalibration, bool withLayout);
    void loadOld();

    std::string getValueStr(const std::string& key, const std::string& def) const;
    int32_t getValue(const std::string& key, int32_t def) const;
    float getValue(const std::string& key, float def) const;
    // Only "1" (after integer conversion) is true: files have always stored 0 and 1.
    bool getValue(const std::string& key, bool def) const;

    bool floating() const { return mFloating; }
    void setFloating(bool floating) { mFloating = floating; }
    bool captionEnabled() const { return true; }
    bool isDisplayManaged(const std::string& name) const;

    // The proof's layout file: image positions and whether the images are linked.
    void loadLayout();
    void saveLayout();
    // "layout." + server + " ." + proof id + ".xml" in the "Configs" folder. The server
    // part comes from the session link: its path separators become "_" and a server
    // holding ".." gives no file at all (empty path).
    static std::string layoutFileName(const std::string& server, int32_t proofID);
    std::string layoutFilePath() const;
    // Takes ownership; replaces a stored position of the same proof image.
    void storeImagePosition(qorViewerConfigImagePosition* position);
    void removeImagePosition(int32_t proofImageID);
    void markImagesAsSelected(const std::vector<std::string>& urls);

    // The folder and files of the configuration.
    static std::string configsFolder();
    static std::string configFilePath();
    static std::string oldConfigFilePath();

    std::vector<int32_t> displays{0};
    std::map<int32_t, std::string> systemProfiles;
    std::vector<qorViewerConfigImagePosition*> imagePositions;
    std::string panelSelected = "infos";
    bool panelLocked = true;
    bool toolbarLocked = true;
    bool navigationObjectEnabled = true;
    bool thumbnailsBarEnabled = true;
    bool tilesDownloadProgressEnabled = true;
    bool imgHighlightEnabled = true;
    bool imgBackgroundWhitePoint = true;
    std::string lastDisplayPlugin;
    std::string selectedDisplayPlugin;
    std::string lastSensorPlugin;
    int32_t lastSelectedDisplayIndex = 0;
    bool showReport = true;
    bool recalibrate = false;
    bool maskOver = true;
    double lastFloatingTop = 0, lastFloatingLeft = 0, lastFloatingBottom = 0, lastFloatingRight = 0;
    std::string imageSearchText;
    std::string signoffStatusFilter;
    int32_t spotListPosition = -1;
    bool imagesSynchEnabled = true;
    std::string layoutServer;
    int32_t layoutProofID = 0;
    bool autoNotesRefresh = false;
    bool uvOn = true;
    float lastCorrelationFactor = 0.6f;
    eizoSelfCalibrationOptions eizoSelfCalibration;
    metamerismOptions metamerism;
    unmanagedDisplays unmanaged;
    std::vector<std::string> unmanagedBackup;
    std::map<std::string, std::string> values;
    bool loaded = false;

private:
    void readCalibrationValues();
    std::string formatDesktopAndViewerState() const;
    std::string formatCalibration() const;

    // Stored inverted in the file as "wasFullScreen".
    bool mFloating = true;
};
