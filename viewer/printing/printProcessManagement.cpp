// The company's print processes around the curve editor: duplicate, edit, delete, rename,
// save and cancel, with the process combo kept in step.
#include "viewer/core/qorViewer.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/DODizIdivaviv.h"
#include "server/qorPrintProcess.h"
#include "server/qorProofImage.h"
#include "server/qorServerPrefs.h"
#include "server/qorViewerParams.h"
#include "viewer/printing/qorSplineEditorDialog.h"
#include "viewer/printing/qorPrintingState.h"

namespace {

// A typed name: without the blanks around it, and each character that the stored lists or
// the server's paths give a meaning replaced by "_".
std::string cleanProcessName(const std::string& typed)
{
    // Only the space character counts as a blank here; a tab stays in the name. A text of blanks
    // alone gives an empty name, which renameFlexoProcessDone takes as nothing to do.
    const size_t first = typed.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // The search from the end must succeed, since a non-blank was found above. For "  My/Run " the
    // first hit is 2 and the last 7, so six characters remain: "My/Run", which the loop turns into
    // "My_Run".
    std::string name = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    // Each character is replaced one for one, so the length stays. Two typed names can meet in one
    // result: "a/b" and "a:b" both give "a_b", so uniqueness has to be tested on the cleaned name.
    for (char& c : name)
        if (std::string_view("/\\:%`;,'").find(c) != std::string_view::npos)
            c = '_';
    return name;
}

} // namespace

// Points into mViewerParams, so the pointer is good only as long as those parameters stay. Null
// without them, which the callers have to test.
qorServerPrefs* qorViewer::editablePrefs() { return mViewerParams ? &mViewerParams->serverPrefs : nullptr; }

void qorViewer::duplicateFlexoProcess(const qorPrintProcess& original)
{
    // cancelFlexoProcessEdit reads this flag: while it is set, a cancel removes the process from
    // the list instead of restoring its stored curves.
    mPrinting->mFlexoNewProcess = true;
    qorServerPrefs* prefs = editablePrefs();
    auto combo = getPrintProcessCombo();
    if (combo && prefs) {
        // The argument may be the image's own process, which the commit below changes.
        qorPrintProcess process = original;
        const std::string name = prefs->makeUniqueProcessName();
        if (prefs->getAdminProcess(name)) {
            prefs->replacePrintProcess(process);
            process.mName = name;
        } else {
            prefs->addPrintProcess(process, name);
        }
        // The combo is refilled before the selection, so that the new name has an entry to select,
        // and is then looked up again rather than used through the earlier pointer. Entries are
        // keyed by the Base64 form of the name.
        populatePrintProcessCombo();
        if ((combo = getPrintProcessCombo()))
            combo->selectItemByData(Base64::encode(name), false);
        commitPrintProcess(name, true);
    }
    // Reached without a combo or preferences too: the editor is then asked for although no process
    // was added.
    showEditPrintProcess(true);
}

// Passes the image's own process by reference, which is why duplicateFlexoProcess works on a copy.
// Without a current image nothing happens and the new-process flag keeps its value.
void qorViewer::duplicateCurrentFlexoProcess()
{
    if (mCurrentProofImage)
        duplicateFlexoProcess(mCurrentProofImage->printProcess);
}

void qorViewer::editFlexoProcess(const std::string& name)
{
    // An existing process is edited: a later cancel must put back its stored values, not delete
    // it.
    mPrinting->mFlexoNewProcess = false;
    if (auto combo = getPrintProcessCombo())
        combo->selectItemByData(Base64::encode(name), false);
    showEditPrintProcess(false);
}

void qorViewer::deleteFlexoProcess(const std::string& name)
{
    qorServerPrefs* prefs = editablePrefs();
    if (!prefs)
        return;
    // The list loses the process before the server is told, and the image leaves it after that. An
    // image that uses another process keeps it.
    prefs->removePrintProcess(name);
    DODizIdivaviv::wsUpdatePrintProcesses();
    if (mCurrentProofImage && mCurrentProofImage->printProcess.mName == name)
        commitPrintProcess(qorPrintProcess::projectDefaultPrintProcess, true);
    populatePrintProcessCombo();
}

void qorViewer::deleteCurrentFlexoProcess()
{
    if (!mCurrentProofImage)
        return;
    // A copy, not a reference: deleteFlexoProcess may commit the default process to this image,
    // and that changes mName while the name is still in use.
    const std::string name = mCurrentProofImage->printProcess.mName;
    deleteFlexoProcess(name);
    freeSplineEditor();
    refreshDockedStatus();
}

void qorViewer::renameFlexoProcessStart()
{
    auto dialog = findSplineEditor();
    if (!dialog || !mCurrentProofImage)
        return;
    // Keeps onPaintOpenGLContext from painting the curve over the box.
    dialog->mEditBoxUp = true;
    auto box = dialog->findUIObjectRect("renameEditBox");
    if (!box)
        return;
    const std::string name = mCurrentProofImage->printProcess.mName;
    if (auto field = box->findTextField("renameEdit"))
        field->setText(name);
    dialog->showRenameDialog(true);
    // Recorded at the first rename only. After "A" to "B" and then "B" to "C" it is still "A", the
    // name that cancelFlexoProcessEdit goes back to.
    if (dialog->mOriginalName.empty())
        dialog->mOriginalName = name;
}

void qorViewer::renameFlexoProcessDone()
{
    auto dialog = findSplineEditor();
    if (!dialog || !mCurrentProofImage)
        return;
    dialog->mEditBoxUp = true;
    const std::string oldName = mCurrentProofImage->printProcess.mName;
    auto box = dialog->findUIObjectRect("renameEditBox");
    auto field = box ? box->findTextField("renameEdit") : nullptr;
    // Without the field there is no name to read: the box is closed and the process keeps its
    // name.
    if (!field) {
        dialog->showRenameDialog(false);
        return;
    }
    const std::string name = cleanProcessName(field->text());
    // An empty name leaves the box open, with no message.
    if (name.empty())
        return;
    const qorServerPrefs* prefs = serverPrefs();
    if (prefs && prefs->isUniqueProcessName(name, oldName)) {
        // The rename comes first, since it works on the image's process and the stored list; the
        // caption, the save button and the closing of the box follow once the new name holds.
        renameProcessAndUpdate(name);
        dialog->setInfo("Process: `" + name + "`, Channel: `" + dialog->mChannelName + "`");
        dialog->setModified();
        dialog->showRenameDialog(false);
        return;
    }
    // The box stays open behind the alert, so another name can be typed.
    createOKAlert(ApplicationServices::translate("Process name already in use !"), "Lumivane", 280, 140, -1, -1, "OK",
                  "");
}

void qorViewer::renameProcessAndUpdate(const std::string& newName)
{
    // The shared pointer keeps the image alive through the commit, and lets the end of the method
    // tell whether it is still the current one.
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    if (!image)
        return;
    if (auto dialog = findSplineEditor())
        dialog->mEditBoxUp = true;
    qorPrintProcess& process = image->printProcess;
    // mPreviousName is the key by which the stored entry is found below. Renaming "A" to "B"
    // leaves "B" and "A" in the image's process, and the stored "A" then becomes "B". An unchanged
    // name leaves mPreviousName as it was.
    if (process.mName != newName) {
        process.mPreviousName = process.mName;
        process.mName = newName;
    }
    if (qorServerPrefs* prefs = editablePrefs())
        for (auto& stored : prefs->printProcesses)
            if (stored.mName == process.mPreviousName) {
                // The stored entry has to carry the new name before the commit below asks for it
                // by that name.
                stored.mName = newName;
                break;
            }
    // The commit copies the stored curves into the image's process; a rename must not
    // throw away the edits that are not saved yet.
    const auto curves = process.mCurves;
    const auto opacities = process.mOpacities;
    populatePrintProcessCombo();
    commitPrintProcess(newName, true);
    // The curves go back only if the commit left this image current and this process in it;
    // otherwise they would overwrite the curves of another process.
    if (mCurrentProofImage == image && image->printProcess.mName == newName) {
        image->printProcess.mCurves = curves;
        image->printProcess.mOpacities = opacities;
    }
}

void qorViewer::printProcessUpdateComboNameOnly(const std::string& name)
{
    // Moves the combo's selection and commits nothing to the image.
    if (auto combo = getPrintProcessCombo())
        combo->selectItemByData(Base64::encode(name), false);
}

void qorViewer::uploadFlexoProcess2Server()
{
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    if (!image)
        return;
    auto dialog = findSplineEditor();
    // Comes before the process is copied into the list, and before the editor is freed, because it
    // reads the editor's modified flag.
    applyFlexoCurve(dialog && dialog->mProcessModified);
    if (qorServerPrefs* prefs = editablePrefs()) {
        prefs->replacePrintProcess(image->printProcess);
        // A proof update while the editor was open brings the server's list back, without
        // the process made here: the saved process always goes into the uploaded list.
        const qorPrintProcess& saved = image->printProcess;
        if (!prefs->getAdminProcess(saved.mName))
            prefs->addPrintProcess(saved, saved.mName);
    }
    // The list must be complete by now: the replace above covers a process that is listed, the add
    // one that is not.
    DODizIdivaviv::wsUpdatePrintProcesses();
    freeSplineEditor();
    image->wsUpdatePrintProcess();
    populatePrintProcessCombo();
    refreshDockedStatus();
}

void qorViewer::cancelFlexoProcessEdit()
{
    // A point value still being edited is cancelled first, even when there is no current image.
    editFlexoProcessValueCancel();
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    if (!image)
        return;
    const std::string name = image->printProcess.mName;
    auto dialog = findSplineEditor();
    // Tested before the rename case: a new process that was also renamed is removed under its
    // present name, not renamed back.
    if (mPrinting->mFlexoNewProcess) {
        if (qorServerPrefs* prefs = editablePrefs())
            prefs->removePrintProcess(name);
        // Back to the process the image had before the duplication, not to whatever the
        // last combo action happened to record.
        const std::string back = mPrinting->mFlexoProcessToRestore.empty() ? mPrinting->mFlexoProcessNameBeforeEdit
                                                                           : mPrinting->mFlexoProcessToRestore;
        // An empty mFlexoProcessToRestore falls back to mFlexoProcessNameBeforeEdit. The name is
        // copied, so changes to the printing state during the commit do not touch it.
        commitPrintProcess(back, true);
        mPrinting->mFlexoNewProcess = false;
        populatePrintProcessCombo();
    } else if (dialog && dialog->hasRenamedExistingProcess()) {
        const std::string original = dialog->mOriginalName;
        // The stored entry gets its original name back first; the lookup below would not find it
        // otherwise.
        renameProcessAndUpdate(original);
        // The rename kept the edits; cancelling drops them with the new name.
        if (const qorServerPrefs* prefs = serverPrefs())
            if (const qorPrintProcess* stored = prefs->getAdminProcess(original))
                image->printProcess = *stored;
        // When an edited curve has reached the picture, the restored process has to be applied to
        // it again. With nothing applied, the picture needs no work.
        if (!dialog->mNothingApplied)
            applyPrintProcessToCurrentImage();
    } else if (const qorServerPrefs* prefs = serverPrefs()) {
        // Neither new nor renamed: the stored values replace the edited ones. A process that is
        // not in the list keeps its values.
        if (const qorPrintProcess* stored = prefs->getAdminProcess(name)) {
            image->printProcess = *stored;
            if (dialog && !dialog->mNothingApplied)
                applyPrintProcessToCurrentImage();
        }
    }
    // Freed after the branches, which still read the dialog's name and flags.
    freeSplineEditor();
    refreshDockedStatus();
}

bool qorViewer::editingPrintProcess() const { return mPrinting->mEditingPrintProcess; }

// cancelFlexoProcessEdit prefers this name to mFlexoProcessNameBeforeEdit; an empty one gives way
// to that.
void qorViewer::setFlexoProcessToRestore(const std::string& name) { mPrinting->mFlexoProcessToRestore = name; }
