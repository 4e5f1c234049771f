// Operating-system services behind one static facade: version, machine, screen names
// and resolution, alerts, the open-file panel, one main-loop pass, the downloads
// folder. Also the alert facade `SystemWidgets` and the memory check.
// The parts that need the desktop (screens, alerts, the open panel, the main-loop pass,
// `SystemWidgets`, the memory check's alert) are in the library desktopServices; the
// rest is in foundation, which links no GUI.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class qorOSWindow;

class OSXServices {
public:
    // Answer codes of the alerts: first and second button.
    static constexpr int kAlertFirstButton = 1000;
    static constexpr int kAlertSecondButton = 1001;

    // The n-th dot-separated field (1 = major) of the system's version; 0 when missing.
    static int getOSXVersionComponent(int n);
    static bool isSiliconM1();
    static std::string getDisplayNameByIndex(int index);
    // "Cancel" then "Ok"; the first is the default. 1000 for Cancel, 1001 for Ok.
    static int showAlert(const std::string& title, const std::string& message);
    // "No" then "Yes"; true for Yes.
    static bool showAlertYesNo(const std::string& title, const std::string& message);
    // One pass of the main loop on the main thread; false (nothing run) elsewhere.
    static bool processMessages();
    static void activateMultiThread();
    // The open-file panel; on confirmation `paths` is replaced by the chosen items.
    static bool openFile(std::vector<std::string>& paths, const std::string& kind, bool allowSeveral,
                         bool allowFolders);
    // Shows the path in the desktop's file browser.
    static void openFinder(const std::string& path);
    static std::string getDownloadsDirectory();
    static float getDisplayDPI(uint32_t displayID);

    // The pieces of the above that do not need the desktop.
    static int versionComponent(const std::string& version, int n);
    // "Name (2)" becomes "Name_2"; anything else stays as given.
    static std::string fixDisplayName(const std::string& platformName);
    static std::vector<std::string> openPanelExtensions(const std::string& kind);
    // A panel item given as a file URL loses "file://" and has "%20" turned into blanks.
    static std::string panelItemToPath(const std::string& item);
    // Resolution from a width in pixels and millimetres; 96 when no size is reported.
    static float dpiFromSize(int widthPixels, unsigned long widthMillimetres);

    // Who shows alerts and the open panel: the desktop's dialogs unless replaced (tests).
    // An alert presenter returns the index of the chosen button (-1: none could be shown).
    using AlertPresenter = std::function<int(const std::string& title, const std::string& message,
                                             const std::vector<std::string>& buttons)>;
    using OpenPanelPresenter = std::function<bool(const std::vector<std::string>& extensions, bool allowSeveral,
                                                  bool allowFolders, std::vector<std::string>& items)>;
    // Null restores the desktop's own; the previous presenter is returned.
    static AlertPresenter setAlertPresenter(AlertPresenter presenter);
    static OpenPanelPresenter setOpenPanelPresenter(OpenPanelPresenter presenter);
};

class SystemWidgets {
public:
    static int messageBox_Ok(const std::string& title, const std::string& message, long unused = 0);
    static bool messageBox_YesNo(const std::string& title, const std::string& message, long unused = 0);
};

class SystemServices {
public:
    // Ends the process with a failure status, after an alert, when two blocks of 24 MiB
    // cannot be had; otherwise returns 0 and gives the memory back.
    static int64_t checkOutOfMemory(qorOSWindow* window);
    static int64_t checkOutOfMemory();
    static constexpr int kOutOfMemoryExitStatus = 1;
};

int myPrintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
