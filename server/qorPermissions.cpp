// Reading the permissions document into the numbered rights.
#include "server/qorPermissions.h"

#include "foundation/ApplicationServices.h"
#include "server/qorProofXml.h"

#include <cstring>

namespace {

// Element name of each slot; slots 23 and 50 have none.
const char* const kSlotNames[qorPermissions::kSlotCount] = {
    "InkvaneMode",
    "CanAdministerAccount",
    "CanOpenFiles",
    "CanAddFiles",
    "CanDeleteFiles",
    "CanApproveFiles",
    "CanDownloadFiles",
    "CanSendEmail",
    "CanEditProof",
    "CanDeleteProof",
    "CanEditOtherUserProof",
    "CanDeleteOtherUserProof",
    "CanAddViewer",
    "CanDeleteViewer",
    "CanEditViewer",
    "CanCompareFile",
    "CanViewFileDetails",
    "CanViewGamutWarning",
    "CanViewTICWarning",
    "CanViewFileChannels",
    "CanCalibrateMonitor",
    "CanConnectViewbooth",
    "CanBypassCalibration",
    nullptr,
    "CanEditTICLimit",
    "CanEditCalibrationTarget",
    "CanEditSourceProfile",
    "CanAssignSimProfile",
    "CanAddProofNote",
    "CanEditProofNote",
    "CanDeleteProofNote",
    "CanAddFileNote",
    "CanEditFileNote",
    "CanDeleteFileNote",
    "CanViewOtherUserNote",
    "CanEditOtherUserNote",
    "CanReturnToProofList",
    "CanReturnToHome",
    "CanDeleteOtherUserNote",
    "CanViewOtherUserApprovals",
    "CanViewCustomFields",
    "CanViewReports",
    "CanViewNoteID",
    "CanIgnoreSourceProfile",
    "CanPrintReports",
    "CanAddColorLibraries",
    "CanDeleteColorLibraries",
    "CanMakePrivateFileNote",
    "CanEditFileDetails",
    "CanSignoffAllFiles",
    nullptr,
    "CanBypassPasswordForSignoff",
    "CanLimitMagnification",
    "CanUseFx",
};

} // namespace

// Every right is granted until parse() runs for the first time.
qorPermissions::qorPermissions() { slots.fill(true); }

// Null for a slot out of range and also for a slot without a name, so callers must test the
// result.
const char* qorPermissions::slotName(int slot) { return (slot >= 0 && slot < kSlotCount) ? kSlotNames[slot] : nullptr; }

int qorPermissions::slotOf(const std::string& name)
{
    // Nameless slots are skipped first, because comparing a string with a null pointer is
    // undefined.
    for (int i = 0; i < kSlotCount; ++i)
        if (kSlotNames[i] && name == kSlotNames[i])
            return i;
    return -1;
}

void qorPermissions::revokeAll()
{
    slots.fill(false);
    maxImageZoom = kDefaultMaxImageZoom;
}

bool qorPermissions::parse(const std::string& xml)
{
    myXmlDoc doc;
    if (!proofXml::load(doc, xml)) {
        // An unreadable document takes all rights away and does not leave the earlier ones in
        // force.
        revokeAll();
        return false;
    }
    // Starting from nothing means that a right the document does not mention is off, even if an
    // earlier document granted it.
    revokeAll();
    for (xmlNodePtr node = proofXml::root(doc)->children; node; node = node->next) {
        // Skips text nodes, such as the blanks between elements.
        if (node->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = proofXml::name(node);
        const int slot = slotOf(name);
        // An unknown name is logged and passed over; the rest of the document is still read.
        if (slot < 0) {
            ApplicationServices::appendLog("errors.log", "Unknown permission: %s\n", name.c_str());
            continue;
        }
        // An element without a value counts as not granted. If a name occurs twice, the later
        // element wins.
        slots[slot] = proofXml::boolProp(node, "value", false);
        if (slot == kLimitMagnification)
            maxImageZoom = proofXml::intProp(node, "maxImageZoom", kDefaultMaxImageZoom);
    }
    // Done after the loop, because the copied right may stand anywhere in the document and the
    // cleared slot must end up off whatever was read.
    slots[kMirrorSlot] = slots[kEditSourceProfile];
    slots[kClearedSlot] = false;
    return true;
}

// The zoom that was read counts only while the limiting right is on. An element with its value off
// and a maxImageZoom of 400 still gives the default.
int32_t qorPermissions::zoomLimit() const { return slots[kLimitMagnification] ? maxImageZoom : kDefaultMaxImageZoom; }
