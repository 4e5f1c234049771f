// What the runtime host asks of the desktop viewer: the operations it calls to open,
// update and close a proof. The viewer itself lives above the shell and registers how it
// is made (setFactory); the host knows it only through this interface and as the opaque
// qorViewer it hands to the callbacks.
#pragma once

#include "app/runtime/qorLayerMasterCore.h"
#include "server/qorViewerParams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qorViewer;
class qorViewerInstance;

class qorHostedViewer {
public:
    // The same object seen twice: as the viewer the callbacks carry, and as this
    // interface. Both empty when no viewer kind is installed.
    struct Made {
        std::shared_ptr<qorViewer> viewer;
        std::shared_ptr<qorHostedViewer> hosted;
    };
    using Factory = std::function<Made(std::shared_ptr<qorViewerInstance>)>;

    static void setFactory(Factory factory);
    static Made create(std::shared_ptr<qorViewerInstance> instance);

    virtual ~qorHostedViewer() = default;

    // Opening.
    virtual void initFromParams(std::shared_ptr<qorViewerParams> params) = 0;
    virtual void deleteSomeCachedFilesAtStartup() = 0;

    // Closing.
    virtual void closeProof() = 0;
    virtual void terminateSession() = 0;
    virtual void destroyDesktopView() = 0;
    virtual bool isMinimized() const = 0;
    virtual void restoreViewer() = 0;
    // The stored settings and image positions written, as closing the proof writes them
    // (also when the program ends without closing it).
    virtual void saveSettings() = 0;
    // Ends a calibration run the viewer still has going, its worker thread collected, as a
    // proof close does: the calibrator's destruction asks it first, as at a quit no proof
    // close has ended the run and its worker would go on reading the calibrator after it went.
    virtual void endCalibrationRun() = 0;

    // What the host's actions and updates call.
    virtual void keyEvent(int key) = 0;
    // A new press of Escape, before its keyEvent(27): true when the viewer's overlay took it
    // (a menu, a list or a dialog closed); the press then goes no further.
    virtual bool escapePressed() { return false; }
    virtual void closeAllEditing() = 0;
    virtual bool makeCurrentContextGL() = 0;
    virtual void setNeedsDisplay() = 0;
    virtual void postUpdateTriggers() = 0;
    virtual void beforeResetColorSpace() = 0;
    virtual void resetColorSpace(int value) = 0;
    virtual void afterResetColorSpace() = 0;
    // The update actions of the tool bar; true when the command was one of them.
    virtual bool toolbarCheck(const std::string& command, const std::vector<std::string>& args, void* data,
                              int64_t number) = 0;
    // The toolkit's shared list commands, pointed at this viewer's overlay; true when the
    // action was one of them and is done with. Offered before every other command.
    virtual bool sharedListAction(const std::string& /*action*/) { return false; }
    // Every dispatcher of the viewer in its order, and its own remaining commands; true
    // when one of them took the command.
    virtual bool viewerChecks(const std::string& command, const std::vector<std::string>& args, void* data,
                              int64_t number)
    {
        return toolbarCheck(command, args, data, number);
    }
    virtual void togglePanel(const std::string& panel, bool force) = 0;
    virtual void setEnableUpdateCalibration(bool enable) = 0;

    // The proof model.
    virtual std::shared_ptr<qorViewerParams> viewerParams() const = 0;
    virtual const qorServerPrefs* serverPrefs() const = 0;
    // The proof image of the selected layout image; empty when none.
    virtual std::shared_ptr<qorProofImage> currentProofImage() const = 0;
    // The open proof's parameters take the update's; images that left the proof leave
    // the layout, the others show their new place.
    virtual void applyProofUpdate(qorViewerParams& fresh) = 0;
    // The layer master of the viewer's layout: the queue of the viewer's delayed actions.
    virtual std::shared_ptr<qorLayerMasterCore> layoutMaster() const = 0;
    virtual void setReadOnlyParams(std::shared_ptr<qorViewerParams> params) = 0;
    // The server's id for a note sent from this viewer: the note is renumbered.
    virtual void assignProofNoteID(qorProofNote& note, int32_t id) { note.NoteID = id; }
    virtual void assignProofSignoffID(qorProofSignoff& signoff, int32_t id) { signoff.NoteID = id; }
    // Notes updates wait while a text or a markup is being edited.
    virtual bool acceptsNotesUpdate() const = 0;
    virtual void notesUpdated() = 0;

    // What the page reports: the user's log-in status and new sign-off statuses (the
    // proof's, the image ids, then one per image, as the page sends them).
    virtual void loginStatusCallback(const std::string& /*status*/) {}
    virtual void updateSignoffStatuses(const std::vector<std::string>& /*statuses*/) {}
    virtual void setCalibrationPluginVersion(const std::string& /*version*/) {}
    // The calibrator's display and sensor plug-in names, and the result of a booth selection.
    virtual void setDisplayPluginsArray(const std::vector<std::string>& /*names*/) {}
    virtual void setSensorPluginsArray(const std::vector<std::string>& /*names*/) {}
    virtual void viewboothSelectedReturn(bool /*ok*/) {}
    // The proof is closing: the page learns of sign-offs made in this session.
    virtual void notifyCloseProof() {}
    // The page's answer to a download for print: the prepared file's address, or empty
    // while it is not ready.
    virtual void download4PrintURLReady(const std::string& /*address*/) {}
    // The page stored or restored the image's spot names.
    virtual void spotsUpdatedReturn() {}
    // The page stored a colour in a colour library for the viewer.
    virtual void colorLibUpdatedReturn() {}
};
