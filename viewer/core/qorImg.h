// An image item of the layout: one cell of the grid showing one proof image. It owns what
// the cell needs: the source address with its local folders, the downloads of its files,
// the tile provider, the GL view (with the tiled image and its renderer), the overlay
// layer master, the channel lists and profile paths, the progress objects and the set-up
// state that brings it from connected to ready. Main thread only.
#pragma once

#include "app/runtime/qorLayerMasterCore.h"
#include "foundation/qorGeometry.h"
#include "Profiling/customPaperWhite.h"
#include "server/downloadHandler.h"
#include "server/downloadRetries.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class initializeObject;
class progressObject;
class qorImagesLayout;
class qorLayerMaster;
class qorObjectView;
class qorServiceInstance;
class qorViewer;
class qorViewerInstance;
class QORImage;
class QORImageProvider;
class QORImageViewGL;
class setupImageInfoThread;
class TileRenderer;

// An item's place in the layout: which proof image (list index), which cell (layout
// index, row × column count + column; -1 when not laid out), and the cell's row and column.
struct qorImgPosition {
    int32_t mListIndex = 0;
    int32_t mLayoutIndex = -1;
    int32_t mRow = 0;
    int32_t mColumn = 0;
    void setCoords(int32_t row, int32_t column)
    {
        mRow = row;
        mColumn = column;
    }
};

// Zoom, scroll position, rotation, fit flag and source pixel size carried from one image
// to the linked others. The empty record is not valid.
struct qorImageSynch {
    uint8_t mValid = 0;
    uint8_t mFit = 0;
    float mScrollX = 0;
    float mScrollY = 0;
    float mZoom = -1;
    float mRotation = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

// What the 3-D view keeps of its object when it is rebuilt.
struct qorImgFxData {
    bool mSaved = false;
    std::string mShapeName;
    float mObjectScale = 1.0f;
    float mCurvature = 0;
    float mObjectRotation[4] = {0, 0, 0, 0}; // x, y, z, w
    float mCameraRotation[4] = {0, 0, 0, 0};
    std::string mEnvironment;
    float mCurvatureSlider = 1.0f;
    float mRequestedCurvature = 0;
    // What the effects panel set on the view: a view made again by a later set-up shows the
    // same as the panel's list, sliders and metallic switch say.
    std::string mEffectTarget;
    float mSpotGloss = 0, mSpotAlpha = 1;
    int mSelectedChannel = -1;
    // The panel set these four since the view was last saved (possibly while the item had no
    // view): a new view takes them even without a saved object.
    bool mPanelSet = false;
};

// The compare lookup handed to an item's tile renderer: the texture of the tile in the
// item's second source (the image is the item itself).
uint32_t texIDGetter4Compare(const char* tileID, const std::shared_ptr<void>& image);

class qorImg : public fileDownloader {
public:
    // Set-up states: ready, and failed.
    static constexpr int kSetupReady = 14;
    static constexpr int kSetupFailed = 15;
    // A failed set-up is tried again after a growing delay, this many times in all.
    static constexpr int kMaxSetupAttempts = 4;
    static constexpr int64_t kFirstRetryDelayMs = 500;
    // What the cell shows once the set-up has given up.
    static constexpr const char* kSetupFailedText = "Image Provider...failed";

    qorImg();
    explicit qorImg(std::weak_ptr<qorImagesLayout> layout);
    ~qorImg() override;

    // ---- downloader base ----
    std::shared_ptr<qorImagesLayout> getParentLayout() const override { return mParentLayout.lock(); }
    std::shared_ptr<qorLayerMasterCore> master() const override;
    std::string TIFFfolderName() const override { return mTIFFFolderName; }
    void setParentLayout(std::weak_ptr<qorImagesLayout> layout) { mParentLayout = std::move(layout); }
    std::shared_ptr<qorImg> self() { return std::static_pointer_cast<qorImg>(shared_from_this()); }

    // ---- connection ----
    bool connect2Source(const std::string& address, const std::string& resourcesPath,
                        const std::string& defaultProfileName, int32_t defaultIntent, bool clone);
    // The local folder of the item's files ("/clone/" appended for a cloned image), the
    // same without the clone suffix, and the remote folder and address as connected.
    const std::string& localFolder() const { return plainFileFolder; }
    const std::string& localBaseFolder() const { return tilesFolder; }
    const std::string& remoteFolder() const { return tileBaseURL; }
    const std::string& remoteAddress() const { return baseURL; }
    // Whether the host and path of a remote image address (its last character dropped, as
    // the connection drops it) are plain folder names: no "..", ".", empty or absolute parts.
    static bool isSafeRemoteFolderText(const std::string& address);

    // ---- small state operations ----
    void setProofImageId(int32_t id);
    int32_t proofImageId() const { return mProofImageId; }
    bool isChannelVisible(int index) const;
    void setChannelVisible(int index, bool visible);
    // Hands the shown channels to the view.
    void sendViewChannels();
    void storePosition();
    void restorePosition();
    void setNeedsSetup();
    // A ready image's print process applied again: the set-up runs its last steps.
    void reapplyPrintProcess();
    bool needsSetup() const { return mSetupState != kSetupReady; }
    bool isSetupReady() const { return mSetupState == kSetupReady; }
    void synchTo(const qorImageSynch& synch);
    void setPaperWhite(const customPaperWhite& paperWhite, bool force);
    void setSubstrate(const std::string& name, const std::string& address, bool apply);
    void resetProfiles();
    TileRenderer* getRenderer() const;
    QORImage* getImage() const;
    void applyChannelsOpacity();
    virtual void updateGPUStatus();
    qorViewport& viewport();
    void clearAllPendingDownloads();
    void saveFXData();
    void restoreFXData();
    // What the effects panel sets reaches the 3-D view and the saved effects state both: a
    // set-up drops the old view some steps before it makes the new one, which takes the state.
    void setFxEffectTarget(const std::string& target);
    void setFxSpotGloss(float value);
    void setFxSpotAlpha(float value);
    void setFxSelectedChannel(int index);

    // ---- teardown ----
    void deleteView();
    void deleteObjectView();
    void deleteAll();
    void disableOverdraw();
    // Releases what the item holds; it is not used afterwards.
    virtual void term();

    // ---- set-up ----
    // One set-up step per frame; true while the canvas should render another frame soon.
    virtual bool checkSetupProviderAndImageDone();
    // Whether the step reached waits only for downloads still in flight (the profiles, the
    // description): their arrival asks for the frame that takes the set-up on.
    bool setupWaitsForDownloads();
    bool setupProviderAndImage(const std::shared_ptr<qorImagesLayout>& layout);
    bool createInitializeObject();
    void destroyInitializeObject();
    void setupUpdateProgressInfoThread(const std::string& text);
    bool setupStepHoldsSpotNames();
    bool setupProviderAndImage_updateSpotsOnServer();
    bool setupProviderAndImage_setup_waitSpotUpdatedReturn();
    // Puts back the names sent to the page that it never confirmed, once a set-up has read
    // the image's stored names again.
    void restoreUnstoredChannelNames();
    bool doesManifestExist() const;
    bool downloadManifests();
    bool setupProviderAndImage_createProvider();
    bool setupProviderAndImage_createImageView();
    bool setupProviderAndImage_createObjectView();
    bool setupProviderAndImage_setupProviderAndRenderer();
    bool setupProviderAndImage_setProfile();
    bool setupProviderAndImage_setPrintProcess();
    // Set-up attempts that failed since the item was last connected or set up again.
    int setupFailures() const { return mSetupFailures; }
    // Whether the set-up has given up after its last retry.
    bool setupGaveUp() const { return mSetupFailures >= kMaxSetupAttempts; }
    // Why the last set-up attempt (or the connection) failed; empty while none has.
    const std::string& setupFailureReason() const { return mSetupFailureReason; }
    // Tells the user, once per connection, which image could not be opened and why.
    void reportSetupFailure();
    // The clock of the retry delays (milliseconds); tests replace it.
    static std::function<int64_t()> sClock;

    // ---- painting and input ----
    void enableOverdraw();
    virtual void enableNavigationObject(bool on);
    virtual bool mouseEvent(int type, int x, int y, int a, int b);
    virtual void resize(const qorRect& rect);
    const qorRect& getRect() const { return mRect; }
    virtual void paint(double x, double y, bool paintLabPatch);
    virtual void paintInitializing(const qorRect& rect);
    void clearBackground();
    void renderSelectedShapeMask();
    void checkNeedsToResetSpots();
    // Tells the user, once per image, which spots could not be drawn from the image's spot
    // definitions and what they are drawn from instead (the proof image's spot problems).
    void showSpotProblems();
    // The alert's lines for the spot problems (each "spot: why", or a problem of the
    // definitions file itself): at most three, as an alert shows them, naming every spot.
    static std::vector<std::string> spotProblemsMessage(const std::vector<std::string>& problems);
    void checkNeedsToGetColors();
    virtual void isBeingUnselected();
    void unselectNotesShapes();
    // True while the current markup on the image is highlighted (painting veils the rest).
    virtual bool hasHighlightedMarkups() const;
    // The cell size handed to the item's GL view.
    virtual void setViewRectSize(int width, int height);
    // Whether its proof image still has tiles waiting to be drawn.
    virtual bool hasTilesWaiting() const;
    // The colour and width of the frame the last paint drew around the cell (alpha 0: none).
    qorVector4 mLastFrameColor;
    float mLastFrameWidth = 0;
    // FX mode needs spot channels and the original image, not a clone.
    void setShowFx(bool show);
    // Compare modes, forwarded by the layout: the partner image whose rendered tiles this
    // item's renderer draws against, the display mode by its text ("showImage",
    // "showSecondImage", "showDifferencesToSecondSource", ...) and the colours the modes
    // paint with by kind ("differences", "similarities", "effect", "gamutCheck",
    // "TICCheck") as "transparent", "rgb(r%,g%,b%)" or "rgba(r%,g%,b%,alpha)". False when
    // the item cannot take them or the text is not known.
    virtual void setSecondSource(std::shared_ptr<qorImg> second);
    virtual bool setDisplayTo(const std::string& mode);
    virtual bool setSpecialColor(const std::string& what, const std::string& colour);
    // The partner's rendered texture of a tile; 0 without one.
    uint32_t textureIDForTile(const char* tileID) const;

    // ---- white-point simulation ----
    // Sets the simulation of the other illuminant's paper white and applies it.
    void setSimulateOtherWhitePoint(bool on);
    // Gives the view the white-point scale that the flag asks for: (1, 1, 1) when off,
    // else the blend of the two display profiles' video-table ends. A missing profile
    // turns the flag off and offers the calibration that makes it.
    void applySimulateOtherWhitePoint();
    bool simulateOtherWhitePoint() const { return mSimulateOtherWhitePoint; }
    // What the simulation hands to the GL view.
    virtual void viewSetWhitePointScale(float r, float g, float b);

    // ---- progress ----
    void startSpinner() {}
    void stopSpinner();
    void createProgress();
    void endProgress();
    void createSpotProgress();
    void endSpotProgress();
    void updateSpotProgress(int32_t value, bool percent, bool repaint);
    void paintProgress();
    void paintSpotProgress();

    // ---- fields ----
    std::shared_ptr<QORImageViewGL> mView;
    std::shared_ptr<qorObjectView> mObjectView;
    std::weak_ptr<qorLayerMaster> mLayerMaster;
    qorViewport mViewport;
    qorImageSynch mSynch;
    qorImgPosition mPosition;
    // Moves with the position when an image replaces another in its cell.
    uint8_t mCellFlag = 0;
    QORImageProvider* mProvider = nullptr;
    std::string mResourcesPath;
    // The user's APPLY and REVERT TO ORIGINAL, each kept until the set-up sends it to the page.
    bool mApplyChannelNames = false, mRevertChannelNames = false;
    // The running set-up sent one of them: it ends without the selection's changes.
    bool mSpotNamesSent = false;
    qorRect mRect;
    bool mPaperWhiteBackground = false;
    int64_t mWindowHandle = 0;
    std::string mDefaultProfileName;
    int32_t mDefaultIntent = 3;
    int32_t mRenderingIntent = 3;
    std::string mSourceProfileURL, mSimulationProfileURL;
    bool mWaitingProfile = false;
    bool mProfileChanged = true;
    bool mRestartSetup = false;
    bool mProfilesDirty = false;
    customPaperWhite mPaperWhite;
    std::string mProofImageIdText;
    bool mDragging = false;
    qorVector2 mLastMouse;
    std::weak_ptr<qorImg> mSecondSource;
    bool mShowSecondImage = false, mIsTemporary = false, mIsEmpty = false;
    bool mPropertiesFetched = false, mSpotDefinitionsFetched = false, mHasSpotDefinitions = false,
         mWaitingSpotDefinitions = false;
    bool mPanelNeedsColors = false, mNeedsColors = false, mRefreshNamesAndColors = false, mNeedsSpotReset = false,
         mHasCMYKData = false;
    std::vector<bool> mChannelVisible;
    std::vector<std::string> mOriginalChannelNames;
    std::vector<std::string> mChannelNames;
    // The names APPLY sent, kept until the page answers or a revert is asked: a page that
    // never answers leaves them the user's, not the stored ones a set-up reads again.
    std::vector<std::string> mUnstoredChannelNames;
    std::vector<std::string> mProfileChannelNames;
    std::vector<std::map<std::string, std::string>> mChannelColors, mProfileChannelColors;
    std::vector<std::string> mSimulatedSpotNames;
    std::vector<int32_t> mProfileToImageChannel;
    std::vector<float> mChannelOpacity;
    std::vector<bool> mChannelFx;
    bool mHasExtraChannels = false, mIsRGBSource = false;
    std::string mSourceProfilePath, mScanProfilePath, mEmbeddedProfilePath, mDownloadedSourceProfilePath,
        mSimulationProfilePath;
    // The description of the profile the picture is drawn with in place of a source
    // profile that cannot draw it (the user was told); "" while the source profile draws it.
    std::string mSourceProfileUsedInstead;
    bool mShowFx = false;
    // The item built anew by a proof update in place of one that showed its 3-D view shows
    // it again once it is set up (it knows its channels only then).
    bool mShowFxOnceSetUp = false;
    std::string mChannelOrder;
    std::vector<int32_t> mProfileChannelIndices, mProfileInserts;
    bool mMissingProfileAlertShown = false;
    bool mSpotProblemsShown = false;
    std::string mPrintProcessMD5;
    bool mAutoGLTilesCaching = false, mSimulateOtherWhitePoint = false;
    // Optimised (rendered-tile) caching of the image and its pre-emptive form, as the
    // stored layout and the context menu show them; the first is handed to the image's
    // renderer when it has one.
    bool mGLTilesCaching = false;
    void setEnableGLTilesCaching(bool on);
    void setEnableAutoGLTilesCaching(bool on);
    // The renderer's caching switch; the switch as last set while there is no renderer.
    bool GLTilesCachingEnabled() const;
    bool autoGLTilesCachingEnabled() const { return mAutoGLTilesCaching; }
    // Optimised caching: switched on by itself for large images of four or more samples.
    void checkEnableGLTilesCaching();
    // Makes and starts the view's caching stepper when preemptive caching is on and none runs.
    void checkStartAutoGLTilesCaching();
    // Hands the display profile's digest to the renderer; when it changed since the image's
    // rendered tiles were made, those tiles are cleared.
    void checkDisplayProfileForOptimizedCache();
    std::string mRenderedCacheDisplayMD5;
    std::string mSubstrateURL;
    int32_t mSourceColorSpace = 0, mScanColorSpace = 0;
    // What the last scan check found: the scanner-profile choice is offered (an RGB image
    // drawn through a source profile that is not RGB), and the chosen scanner profile is
    // missing or not RGB. The info panel, built anew for each image selected, shows them.
    bool mScanChoiceOffered = false, mScanProfileMissing = false;
    void* mRGB2CMYKTransform = nullptr;
    std::string mTIFFFolderName = "/TIF";
    float mStoredPosition[4] = {0, 0, 0, 0};
    bool mRestorePosition = false;
    std::shared_ptr<progressObject> mSpotProgress, mProgress;
    std::shared_ptr<setupImageInfoThread> mInfoThread;
    int32_t mSetupState = 0;
    std::shared_ptr<initializeObject> mInitializeObject;
    bool mGPUMode = false;
    qorImgFxData mFxData;
    // Read when an item's stored position is loaded at set-up: whether its stored layout
    // cell is restored as well.
    static bool mLoadImageLayoutPositionAtSetup;

    // The source as the layout gave it, and whether the item was terminated.
    std::string mSrc;
    bool mTerminated = false;

    // Profiles, channel names, downloads, RGB-as-CMYK tiles and channel colours.

    // -- Profiles: the scan and output-intent addresses come from the proof description;
    //    every profile is kept below the user's temporary folder, in a folder named after
    //    the address's host.
    std::string getScanProfileURL();
    std::string getEmbeddedProfileURL();
    static std::string scanProfileURLFor(const class qorViewerParams* params, int32_t proofImageId);
    static std::string embeddedProfileURLFor(const class qorViewerParams* params, int32_t proofImageId);
    // The local file of a profile address (host folder + file name, blanks replaced when
    // asked); "" when the host or the name is not a plain path element.
    static std::string localProfilePath(const std::string& url, bool replaceSpaces);
    // One set-up step: true when every profile is local and the source profile was examined.
    bool setupProviderAndImage_setupDownloadProfiles();
    void collectChannelNamesFromProfile(const std::string& path);
    void adjustChannelNames();
    // Refuses a source profile whose colour space cannot describe the image's data (CMYK
    // data with an RGB or grey profile, RGB data with a grey one): the user is told, and
    // the default profile for the data's colour space takes its place. True when the
    // source profile stays.
    bool checkSourceProfileSuitsData();
    // The profile the picture is drawn through: the source profile; for RGB data without
    // one, the RGB profile the data came with (its scanner or output-intent profile), so
    // that a proof's own RGB profile is never passed over for the build's default.
    std::string drawingProfilePath() const;
    // Names the profile the picture is drawn with for the info panel when it is not the
    // source profile (an RGB proof drawn through the profile it came with).
    void noteDrawingProfile(const std::string& drawn);
    // The default profile for CMYK data (the proof's own default CMYK profile among the
    // resources when it names one) or for RGB data.
    std::string defaultProfileForData(bool cmyk) const;
    // Tells the user which profile is used in place of the one the proof names: an alert
    // on the layout.
    virtual void showProfileNotice(const std::string& text);

    // -- Downloads and the rewriting of the image description.
    void appendTileToDownload(const std::string& localTilePath) override;
    void appendFileToDownload(const std::string& url) override;
    void appendProfileToDownload(const std::string& url) override;
    bool requestFileTo(const std::string& url, const std::string& localPath) override;
    bool tileDownloaded(const std::string& url, const std::string& downloadedPath, bool accept,
                        std::string* targetOut = nullptr) override;
    bool profileDownloaded(const std::string& url, const std::string& downloadedPath, bool accept) override;
    bool fileDownloaded(const std::string& url, const std::string& downloadedPath, std::string& target,
                        bool accept) override;
    void fileNotDownloaded(const std::string& url) override;
    // A file download to that local path that brought nothing: its follow-up action runs
    // all the same when it was registered to go on after a failure (the library manifests:
    // a missing one counts as empty), else it is dropped. The path is free to ask again.
    void fileNotDownloadedTo(const std::string& localPath);
    // Marks the follow-up action of a download to that local path as one that goes on
    // after a failure.
    void keepActionAfterFailure(const std::string& localPath);
    std::set<std::string> mActionsKeptAfterFailure;
    bool processFileActionOnDownload(const std::string& url) override;
    void imagePropertiesDownloaded(const std::string& path);
    void spotDefinitionsDownloaded(const std::string& path);
    void backupOriginalImageProperties();
    void changeDownloadedImageProperties2CMYK(const std::string& path, bool clearTiles);
    void changeDownloadedImageProperties2RGB(const std::string& path, bool clearTiles);
    bool isRGBOriginally();

    // -- RGB tiles shown as CMYK through the scan-to-source transform.
    bool isRGB() const;
    void identifySourceProfileColorSpace();
    void identifyScanProfileColorSpace();
    void makeRGB2CMYKTileTransform();
    // Frees the scan-to-source transform; the item's end calls it too.
    void releaseRGB2CMYKTransform();
    bool checkScan2CMYKStatus(bool& scanChoice, bool& scanProblem, bool clearTiles);
    // Converts a 3-sample tile in place (8 or 16 bits); false, with the tile as it was,
    // when there is nothing to convert or the new tile could not be written.
    bool convertRGBTileCMYK(const std::string& path);
    void scheduleProfileAndSimulationProfileURL(const std::string& sourceURL, const std::string& simulationURL,
                                                bool restart);
    void setRenderingIntent(int32_t intent, bool apply);

    // -- Channels: display colours, order, swatches and print-process curves.
    void channelsColorsRGB(const std::string& profilePath, int channels);
    void determineNProfileInserts();
    bool isDummyChannel(int index) const;
    // Exchanges two channels with what the item holds for each, hands the new order to the
    // view and keeps it as the user's for the proof image.
    void swapChannels(int a, int b);
    // Puts the channels in the order the user gave the proof image earlier in the session,
    // when it is an order of the channels the set-up found; true when it did.
    bool restoreUserChannelOrder();
    // Reorders the per-channel lists: entry i becomes the old entry from[i].
    void reorderChannelStates(const std::vector<size_t>& from);
    // Hands the channel order and names to the image, renderer and tile source with the shown
    // channels and opacities in that order; the rendered tiles of the image go.
    void sendChannelOrder();
    // Sets one effect bit; the shown panel's row of that index shows it on its "fx" toggle.
    void setChannelFx(int index, bool on);
    void convertColorsCMYK2RGB(const std::vector<qorVector4>& cmyk, std::vector<qorVector3>& rgb);
    // A channel's display colour (its "R", "G", "B" record, 0..1); false for no such channel.
    bool channelDisplayColor(int index, qorVector3& color) const;
    void storePrintProcessMD5(const std::string& digest);
    void setTransferCurves(const std::vector<struct processLUT>& curves);
    // The open proof's parameters (profiles, proof images), through the viewer.
    virtual std::shared_ptr<class qorViewerParams> proofParams();
    // The current profile of the display the layout is on (the main display).
    virtual std::string displayProfilePath();
    // What these operations hand to the GL view: its channel names, the tile renderer's
    // channel order with the names, and the print-process transfer maps (null: none).
    virtual void viewSetChannelNames(const std::vector<std::string>& names);
    virtual void viewSetChannelOrder(const std::string& order, const std::vector<std::string>& names);
    virtual void viewSetTransferMaps(const class Bitmap* process, const class Bitmap* spot);
    // The tile renderer's conversion kind (0 without a view or renderer).
    virtual int32_t rendererConversionKind();
    // The viewer's caches of this image's rendered and optimised tiles, cleared when its
    // channel order or print process changes (caching is off: nothing is kept yet).
    virtual void clearImageCacheOnlyRendered(const std::string& imageLocation);
    // Draws every tile as a flat 100 % field of one channel (the others at 0 %); -1 draws
    // the image again. The renderer's tiles of the other drawing are let go.
    void setSolidChannel(int32_t channel);
    int32_t solidChannel() const;
    virtual void clearImageOptimizedCache(const std::string& imageLocation);
    // The image's description as the item keeps it locally.
    std::string imagePropertiesPath() const { return plainFileFolder + "/ImageProperties.xml"; }

    // Profile addresses the server answered with a missing file: set up without them.
    std::vector<std::string> mProfilesMissingOnServer;

    // -- Tiles that do not come: asked for again a few times with growing pauses, then drawn
    //    as missing. Those that failed for want of an answer come back once the server
    //    delivers again; the user is told once per such outage, and of each tile that
    //    arrived unreadable.
    bool isTileFailed(const std::string& localTilePath) const override;
    const downloadRetries& tileRetries() const { return mTileRetries; }
    // The alert's text while the server does not answer.
    static std::string serverSilentMessage(const std::string& imageName);
    // A tile whose answer came but could not be written to `folder` before it reached the
    // tile folder (errno `error`).
    void tileArrivedNotKept(const std::string& url, const std::string& folder, int error);
    // The alert's text when tiles cannot be kept in `folder` for the errno `error`.
    static std::string tilesNotKeptMessage(const std::string& imageName, const std::string& folder, int error);
    // (end of profiles, downloads and channels)

private:
    // State of the profiles, downloads and channels.
    // (end of profiles, downloads and channels state)

    std::weak_ptr<qorImagesLayout> mParentLayout;
    int32_t mProofImageId = -1;
    downloadRetries mTileRetries;
    // Whether the user was told that the server does not answer, since it last did.
    bool mServerSilenceShown = false;
    void tileGaveUp(const std::string& localTilePath);
    // Tiles that came but could not be kept in the tile folder, and whether the user was
    // told, since a tile was last kept.
    std::set<std::string> mTilesNotKept;
    bool mTilesNotKeptShown = false;
    void tileNotKept(const std::string& localTilePath, const std::string& folder, int error);
    // A download problem the user is told of: the message in an alert, on one line in the log.
    void alertDownloadProblem(const std::string& message);
    // The image's name for messages: its tile folder's name on the server.
    std::string imageNameForMessages() const;
    // Retries of a failed set-up: how many failed, and when the next may start.
    int mSetupFailures = 0;
    int64_t mSetupRetryAt = 0;
    std::string mSetupFailureReason;
    bool mSetupFailureReported = false;
    // The overlay's last step text, kept for the failed cell.
    std::string mSetupInfoText;

    std::shared_ptr<qorViewer> viewer() const;
    bool isSelectedImage() const;
    // Steps whose work lives with the profile, download and RGB-source operations; each
    // calls the operation of that name.
    virtual bool setupStepDownloadProfiles();
    virtual void setupStepAdjustChannelNames();
    virtual void setupStepCheckScan2CMYKStatus();
    virtual void setupStepRequestSpecialFile(const std::string& url, const std::string& localPath);
    virtual void setupStepApplyPrintProcess();
    virtual void setupStepApplySimulateOtherWhitePoint();
    virtual void setupStepTransferHandle();
    virtual std::shared_ptr<QORImageViewGL> setupStepMakeImageView();
    // Painting's question to the layout's Lab patch.
    virtual bool hasLabPatchValue() const;
    // Records a failed attempt and schedules the next one.
    void setupFailed();
    // Set while a display mode is handed on to the second source, so that images linked
    // to each other (or to themselves) do not hand it back without end.
    bool mForwardingDisplayMode = false;
};
