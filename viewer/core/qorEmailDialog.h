// The e-mail dialog of the open proof as a UI group of the viewer: its group type
// "emailDialog", and the link through which the dialog's behaviour (server/email.h)
// reaches the viewer, its UI toolkit and its proof.
#pragma once

#include "server/email.h"
#include "viewer/core/qorAlertDialog.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class qorLayerMaster;
class qorViewer;

// The group of the dialog. Its cover spans the view: like an alert, it keeps every press
// while it is open, so nothing under the dialog reacts.
class qorEmailDialog : public qorAlertDialog {
public:
    using qorAlertDialog::qorAlertDialog;
    ~qorEmailDialog() override;
};

// The factory of the custom group type "emailDialog".
std::shared_ptr<qorUIGroup> createEmailDialogGroup(std::shared_ptr<qorLayerMaster> master);

// The check box description of the dialogs: the label in white at font size 12, placed
// 3 to the right of x; selected='true' when it starts selected.
std::string makeCheckBox(const std::string& label, const std::string& onClick, const std::string& tip, int x, int y,
                         int width, int height, int unused, bool selected);

// What the dialog needs of one viewer; owned by the viewer, which it outlives never.
class qorViewerEmail : public qorEmailViewer {
public:
    explicit qorViewerEmail(qorViewer& viewer) : mViewer(viewer), mDialog(*this) {}

    bool registerEmailDialogTypes() override;
    int displayCount() const override;
    qorEmailViewport viewport() const override;
    int intValueScaled(const std::string& expression, int defaultValue, int parentLength) const override;
    std::string makeCheckBox(const std::string& label, const std::string& action, const std::string& tip, int x, int y,
                             int width, int height, bool selected) const override;
    std::vector<std::string> proofUsernames() const override;
    std::string proofName() const override;
    std::string signedInUsername() const override;
    void createGroup(const std::string& document) override;
    void setTextValue(const std::string& group, const std::string& box, const std::string& field,
                      const std::string& text) override;
    std::optional<bool> sendSelfSelected() const override;
    void addDelayedAction(const std::string& action) override;
    std::pair<int, int> currentProofImageIDs() const override;
    void missingArguments(const std::string& command) override;
    void alert(const std::string& message) override;
    std::string translate(const std::string& key) const override;

    qorEmailDialogController& dialog() { return mDialog; }

private:
    qorViewer& mViewer;
    qorEmailDialogController mDialog;
};
