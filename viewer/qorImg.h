// An image item of the layout: one cell of the grid showing one proof image. What the
// grid keeps in it is here; its set-up, painting and downloads are added with the image
// items themselves.
#pragma once

#include "foundation/qorGeometry.h"
#include "server/downloadHandler.h"

#include <cstdint>
#include <memory>
#include <string>

class qorImagesLayout;
class QORImageViewGL;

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

// Zoom, scroll position, rotation, fit flag and source size carried to linked images.
struct qorImageSynch {
    float mZoom = 1.0f;
    qorVector2 mScroll;
    float mRotation = 0.0f;
    bool mFit = true;
    qorVector2 mSourceSize;
};

class qorImg : public fileDownloader {
public:
    // The set-up state at which an item is ready to paint.
    static constexpr int kSetupReady = 14;

    qorImg() = default;
    explicit qorImg(std::weak_ptr<qorImagesLayout> layout);
    ~qorImg() override;

    std::shared_ptr<qorImagesLayout> getParentLayout() const override { return mParentLayout.lock(); }
    void setParentLayout(std::weak_ptr<qorImagesLayout> layout) { mParentLayout = std::move(layout); }

    // Releases what the item holds; it is not used afterwards.
    virtual void term();
    virtual void isBeingUnselected() {}
    virtual void enableNavigationObject(bool /*shown*/) {}
    virtual void updateGPUStatus() {}
    void setProofImageId(int32_t id) { mProofImageId = id; }
    int32_t proofImageId() const { return mProofImageId; }

    // Frame work: one set-up step; true while more steps remain.
    virtual bool checkSetupProviderAndImageDone() { return false; }
    bool isSetupReady() const { return mSetupState >= kSetupReady; }
    // Whether its proof image still has tiles waiting.
    virtual bool hasTilesWaiting() const { return false; }
    virtual void resize(const qorRect& rect) { mRect = rect; }
    virtual void paint(double /*left*/, double /*top*/, bool /*first*/) {}
    virtual void paintInitializing(const qorRect& /*rect*/) {}
    // The cell size handed to the item's GL view.
    virtual void setViewRectSize(int /*width*/, int /*height*/) {}

    qorImgPosition mPosition;
    bool mIsEmpty = false;
    bool mIsTemporary = false;
    // Moves with the position when an image replaces another in its cell.
    uint8_t mCellFlag = 0;
    qorImageSynch mSynch;
    bool mShowFx = false;
    qorRect mRect;
    std::string mSrc;
    std::shared_ptr<QORImageViewGL> mView;
    int64_t mWindowHandle = 0;
    int mSetupState = 0;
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
    void swapChannels(int a, int b);
    void convertColorsCMYK2RGB(const std::vector<qorVector4>& cmyk, std::vector<qorVector3>& rgb);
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
    virtual void clearImageOptimizedCache(const std::string& imageLocation);
    // The image's description as the item keeps it locally.
    std::string imagePropertiesPath() const { return plainFileFolder + "/ImageProperties.xml"; }

    // Fields the item holds for these operations.
    class QORImageProvider* mProvider = nullptr;
    int32_t mRenderingIntent = 3;
    std::string mSourceProfileURL, mSimulationProfileURL;
    bool mWaitingProfile = false;
    bool mProfileChanged = true;
    bool mRestartSetup = false;
    bool mPropertiesFetched = false, mSpotDefinitionsFetched = false, mHasSpotDefinitions = false,
         mWaitingSpotDefinitions = false;
    bool mNeedsColors = false, mRefreshNamesAndColors = false, mNeedsSpotReset = false;
    std::vector<std::string> mChannelNames;
    std::vector<std::string> mProfileChannelNames;
    std::vector<std::map<std::string, std::string>> mProfileChannelColors;
    std::vector<int32_t> mProfileToImageChannel;
    std::string mSourceProfilePath, mScanProfilePath, mEmbeddedProfilePath, mDownloadedSourceProfilePath,
        mSimulationProfilePath;
    std::string mChannelOrder;
    std::vector<int32_t> mProfileChannelIndices, mProfileInserts;
    bool mMissingProfileAlertShown = false;
    std::string mPrintProcessMD5;
    int32_t mSourceColorSpace = 0, mScanColorSpace = 0;
    void* mRGB2CMYKTransform = nullptr;
    std::string mTIFFFolderName = "/TIF";
    float mStoredPosition[4] = {0, 0, 0, 0};
    bool mRestorePosition = false;
    std::string TIFFfolderName() const override { return mTIFFFolderName; }
    void storePosition();
    // Profile addresses the server answered with a missing file: set up without them.
    std::vector<std::string> mProfilesMissingOnServer;
    // (end of profiles, downloads and channels)

private:
    // State of the profiles, downloads and channels.
    // (end of profiles, downloads and channels state)

    std::weak_ptr<qorImagesLayout> mParentLayout;
    int32_t mProofImageId = 0;
};
