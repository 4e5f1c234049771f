// The e-mail dialog of an open proof: its UI descriptions written as text, the field and
// button actions, and the sending through the proof-server client.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The viewer's e-mail options; they outlive the dialog.
struct qorViewerEmailOptions {
    std::string recipients; // user names separated by ";"
    std::string subject;
    std::string content;
    bool copyToSelf = false;
};

struct qorEmailViewport {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// What the dialog needs of its viewer and of the UI toolkit. The viewer implements it.
class qorEmailViewer {
public:
    virtual ~qorEmailViewer() = default;
    // Registers the custom types "titledObject", "emailDialog" and "alertDialog" when the
    // viewer has its UI-objects layer; false (nothing registered) without one.
    virtual bool registerEmailDialogTypes() = 0;
    virtual int displayCount() const = 0;
    virtual qorEmailViewport viewport() const = 0;
    // A size expression such as "50%-235" against a parent length, in UI units.
    virtual int intValueScaled(const std::string& expression, int defaultValue, int parentLength) const = 0;
    virtual std::string makeCheckBox(const std::string& label, const std::string& action, const std::string& tip, int x,
                                     int y, int width, int height, bool selected) const = 0;
    virtual std::vector<std::string> proofUsernames() const = 0;
    virtual std::string proofName() const = 0;
    virtual std::string signedInUsername() const = 0;
    // Creates the group from the window-level document and makes it visible.
    virtual void createGroup(const std::string& document) = 0;
    virtual void setTextValue(const std::string& group, const std::string& box, const std::string& field,
                              const std::string& text) = 0;
    // The selected state of "sendSelf" in "eMailDialog"; empty when either is missing.
    virtual std::optional<bool> sendSelfSelected() const = 0;
    // Queues a UI action for the next main-loop pass.
    virtual void addDelayedAction(const std::string& action) = 0;
    // proofID and proofImageID of the current proof image, or -1 and -1.
    virtual std::pair<int, int> currentProofImageIDs() const = 0;
    virtual void missingArguments(const std::string& command) = 0;
    // Tells the user why the dialog did not send, over the dialog, which stays open.
    virtual void alert(const std::string& message) = 0;
    virtual std::string translate(const std::string& key) const { return key; }
};

// The dialog's behaviour for one viewer.
class qorEmailDialogController {
public:
    explicit qorEmailDialogController(qorEmailViewer& viewer) : viewer(viewer) {}

    void openEmailDialog();
    bool emailCheck(const std::string& command, const std::vector<std::string>& arguments);
    void emailToChanged(const std::string& base64Text);
    void emailSubjectChanged(const std::string& base64Text);
    void emailContentChanged(const std::string& base64Text);
    void cancelEmail();
    // Sends and closes; without a recipient, tells the user and keeps the dialog.
    void email();

    // The window-level document of the dialog placed at (x, y).
    static std::string makeDialogDocument(const qorEmailViewer& viewer, const qorViewerEmailOptions& options, int x,
                                          int y);
    // The seven descriptions, in the document's order.
    static std::vector<std::string> makeDescriptions(const qorEmailViewer& viewer, const qorViewerEmailOptions& options,
                                                     int x, int y);

    qorEmailViewer& viewer;
    qorViewerEmailOptions options;
};
