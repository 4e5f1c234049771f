// The desktop viewer as its runtime host drives it: parameters of the open proof, the
// images layout with its image items and overdraw layer master, and the operations the
// host calls to open, update and close a proof. Panels, bars and drawing are not here.
#pragma once

#include "app/qorLayerMasterCore.h"
#include "server/qorViewerParams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qorViewerInstance;

// One cell of the layout showing a proof image.
class qorImg {
public:
    int32_t mId = 0;
    int32_t mLayoutIndex = 0;
    int32_t mListIndex = 0;
    std::string mSrc;
    // Shared with the parameters: an update may drop the image from the proof while the
    // item still shows it.
    std::shared_ptr<qorProofImage> mProofImage;
};

class qorImagesLayout : public qorViewerObject, public std::enable_shared_from_this<qorImagesLayout> {
public:
    explicit qorImagesLayout(std::weak_ptr<qorViewerInstance> instance) : mInstance(std::move(instance)) {}

    // Creates the overdraw layer master through the instance.
    void enableOverdraw();
    std::shared_ptr<qorLayerMasterCore> overdraw() const { return mOverdraw.lock(); }
    void addDelayedAction(const std::string& action, int flag);

    void initDesktopView(int display, bool fullScreen);
    // Shows the desktop window when it exists; answers whether it does.
    bool showDesktopView();
    void setShow(bool show) { mShown = show; }
    void destroyDesktopView();
    bool hasDesktopView() const { return mDesktopView; }
    bool isShown() const { return mShown; }
    int desktopDisplay() const { return mDisplay; }

    std::shared_ptr<qorImg> setSrc(int32_t layoutIndex, int32_t listIndex, const std::string& url,
                                   std::shared_ptr<qorProofImage> proofImage);
    void removeImgById(int32_t id);
    const std::vector<std::shared_ptr<qorImg>>& images() const { return mImages; }

    // Ignored while rendering is paused.
    void setNeedsDisplayOS() override;
    int repaints() const { return mRepaints; }

    bool mUpdateSuspended = false;

private:
    std::weak_ptr<qorViewerInstance> mInstance;
    std::weak_ptr<qorLayerMasterCore> mOverdraw;
    std::vector<std::shared_ptr<qorImg>> mImages;
    int32_t mNextImgId = 1;
    bool mDesktopView = false;
    bool mShown = false;
    int mDisplay = 0;
    int mRepaints = 0;
};

class qorViewer : public std::enable_shared_from_this<qorViewer> {
public:
    explicit qorViewer(std::shared_ptr<qorViewerInstance> instance);
    virtual ~qorViewer();
    qorViewer(const qorViewer&) = delete;
    qorViewer& operator=(const qorViewer&) = delete;

    std::shared_ptr<qorViewerInstance> instance() const { return mInstance.lock(); }
    const std::shared_ptr<qorImagesLayout>& layout() const { return mLayout; }

    // Opening.
    void initFromParams(std::shared_ptr<qorViewerParams> params);
    void loadProofConfig();
    void initView(bool show);
    virtual bool openProof();
    void deleteSomeCachedFilesAtStartup();
    void navigateToImage(int32_t layoutIndex, int32_t listIndex);

    // Closing.
    void closeProof();
    void terminateSession();
    void restoreViewer();

    // What the host's actions and updates call.
    void keyEvent(int key);
    void closeAllEditing();
    bool makeCurrentContextGL() { return true; }
    void setNeedsDisplay();
    void postUpdateTriggers() { note("postUpdateTriggers"); }
    void beforeResetColorSpace() { note("beforeResetColorSpace"); }
    void resetColorSpace(int value) { note("resetColorSpace " + std::to_string(value)); }
    void afterResetColorSpace();
    const qorServerPrefs* serverPrefs() const { return mParams ? &mParams->serverPrefs : nullptr; }
    void setUIAction4ViewerCallback(qorLayerMasterCore::ViewerActionCallback callback);
    // The update actions of the tool bar; true when the command was one of them.
    bool toolbarCheck(const std::string& command, const std::vector<std::string>& args, void* data, int64_t number);

    void createThumbnailsBar() { note("createThumbnailsBar"); }
    void createToolBar() { note("createToolBar"); }
    void createTopLevelGroup() { note("createTopLevelGroup"); }
    void createFloatingBar() { note("createFloatingBar"); }
    void checkEnableOMI(int display, bool flag);
    void applyFiltersToThumbs() { note("applyFiltersToThumbs"); }
    void togglePanel(const std::string& panel, bool force);
    void refreshCurrentPanel() { note("refreshCurrentPanel"); }
    void enableDock() { note("enableDock"); }
    void selectImg(const std::shared_ptr<qorImg>& img);
    void unselectNotesCurrentImg() { note("unselectNotesCurrentImg"); }
    void createNotesListPanel() { note("createNotesListPanel"); }

    std::shared_ptr<qorViewerParams> mParams;
    std::shared_ptr<qorViewerParams> mReadOnlyParams;
    std::shared_ptr<qorProofImage> mCurrentProofImage;
    std::shared_ptr<qorImg> mSelectedImg;
    std::vector<int> mDisplays{0};
    std::string mBaseURL;
    std::string mCurrentPanel = "notes";
    bool mMinimised = false;
    bool mDrawingMarkup = false;
    // Whether a text field of the viewer is being edited.
    bool mTextEditing = false;
    bool mUpdateCalibration = false;
    bool mNavigation = false;
    int mEscapeKeys = 0;
    // The operations called on the viewer, in order (what a session did to it).
    std::vector<std::string> mTrace;

private:
    void note(const std::string& what) { mTrace.push_back(what); }
    std::weak_ptr<qorViewerInstance> mInstance;
    std::shared_ptr<qorImagesLayout> mLayout;
};
