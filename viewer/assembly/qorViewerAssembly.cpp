// The viewer's construction, destruction and installation in the runtime host, and its close
// sequence: the one place that makes every subsystem's state object, installs the floating
// widgets and windows the subsystems open and has each subsystem let go of the proof, so that
// core and the subsystems below need none of the others' types.
#include "viewer/core/qorViewer.h"

#include "app/qorViewerInstance.h"
#include "app/runtime/qorTimer.h"
#include "foundation/ApplicationServices.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/shrmFolders.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/uiActions.h"
#include "server/downloadHandler.h"
#include "viewer/calibration/eizoWidget.h"
#include "viewer/calibration/qorCalibrationState.h"
#include "viewer/core/kxSplashLogo.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/measurement/qorMeasurementState.h"
#include "viewer/notes/qorNotesState.h"
#include "viewer/panels/qorPanelsState.h"
#include "viewer/patch/qorColorPatch.h"
#include "viewer/printing/qorPrintingState.h"
#include "viewer/signoffs/qorSignoffsState.h"
#include "viewer/toolbar/qorToolbarState.h"
#include "widgets/colorsListWidget.h"
#include "widgets/infoWidget.h"
#include "widgets/papersListWidget.h"
#include "widgets/profilesListWidget.h"

qorViewer::qorViewer(std::shared_ptr<qorViewerInstance> instance)
    : qorImagesLayout(instance), mNotes(std::make_unique<qorNotesState>()),
      mSignoffs(std::make_unique<qorSignoffsState>()), mPrinting(std::make_unique<qorPrintingState>()),
      mCalibration(std::make_unique<qorCalibrationState>()), mPanels(std::make_unique<qorPanelsState>()),
      mToolbar(std::make_unique<qorToolbarState>()), mMeasurement(std::make_unique<qorMeasurementState>())
{
    mNotes->mUserFilter = ApplicationServices::translate("All");
    mSignoffs->mUserFilter = ApplicationServices::translate("All");
    initCacheFolder();
    resetViewboothStatus();
    // The 3-D preview finds its relative folders ("Cache/", "Environments/" …) in the shipped
    // effects database, then in the viewer's cache, and writes only into the cache.
    SHRMFolders::setDefault(
        {fxdb::databaseFolder(qorViewerInstance::sResourcesFolder), qorViewerInstance::getCacheFolder() + "/FX"});
}

qorViewer::~qorViewer()
{
    stopNotesRefresh();
    deleteFloatingBar();
    destroyProfilesUploadHelper();
    resetCalibrationConnections();
}

void qorViewer::installInHost()
{
    qorLayerMaster::installInHost();
    kxInputManager::installInHost();
    // The shell's splash logo is the viewer's logo window.
    kxInstallLogoLink();
    installColorPatchHooks();
    // The floating widgets the page opens through the server client.
    eizoWidget::installInHost();
    infoWidget::installInHost();
    colorsListWidget::installInHost();
    papersListWidget::installInHost();
    whitePointWidget::installInHost();
    profilesListWidget::installInHost();
    qorHostedViewer::setFactory([](std::shared_ptr<qorViewerInstance> instance) {
        auto viewer = std::make_shared<qorViewer>(std::move(instance));
        return Made{viewer, viewer};
    });
}

// ---- close sequence: every subsystem lets go of the proof ----

void qorViewer::notifyCloseProof()
{
    stopNotesRefresh();
    if (mViewerParams && mSignoffs->mChanged) {
        qorViewerInstance::callJavaScriptV6("closeProof(" + std::to_string(mViewerParams->proofID) + ",1);");
        mSignoffs->mChanged = false;
    }
}

void qorViewer::saveSettings() { mConfig.save(true, true); }

// The run's worker is collected when the viewer lets it go.
void qorViewer::endCalibrationRun() { mCalibration->mCalibrationThread.reset(); }

void qorViewer::closeProof()
{
    // Text typed and not committed yet (a note, a reply, the message) goes to its row and is
    // sent while the page is there to take it: the input fields are closed further down
    // without handing their text over.
    closeAllEditing();
    // A calibration run still going ends with the proof (and lets go of this viewer).
    mCalibration->mCalibrationThread.reset();
    // So does a wait for a file prepared for print.
    stopDownload4PrintWait();
    ApplicationServices::dbLog("closing proof\n");
    notifyCloseProof();
    mPaintLock = true;
    downloader().suspended = true;
    if (mDesktopWindow)
        mDesktopWindow.reset();
    saveSettings();
    qorViewerInstance::setSpecialRenderFlags4Termination();
    mCalibration->mCalibrationStatuses.clear();
    uiActions::mMaster.reset();
    qorTimer::holdAllTimers();
    if (kxInputManager::mFLTKManager)
        kxInputManager::mFLTKManager->terminate();
    mSelectedImg.reset();
    resetViewboothStatus();
    ApplicationServices::dbLog("done with closing proof\n");
}
