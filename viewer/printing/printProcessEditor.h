// The free functions of the print-process editor: the process combo's context menu and the
// curve editor's change callback with its per-image step.
#pragma once

#include <memory>
#include <string>
#include <vector>

class qorCurveEditorHost;
class qorPrintProcess;
class qorProofImage;
struct qorFlexoEntry;
class qorUIObjectListView;
class qorViewer;

// The context menu of the process combo's list: "Duplicate Process", and for a process the
// user may change "Edit Process" and "Delete Process". Closing answers true; opening with
// no selected item opens nothing and answers false.
bool manageProcessContextMenu(std::shared_ptr<qorUIObjectListView> list, bool open, int x, int y);

// The curve a channel is drawn with: its own in `own`, else its reference channel's there, a
// spot channel's else the process's curve for all inks, else the default curve.
std::vector<qorFlexoEntry> curveOrFallback(qorPrintProcess& own, qorPrintProcess& process, const std::string& channel,
                                           const std::string& reference);

// The viewer as the curve editor's host: the edited curve goes to splineEditorChanged.
std::shared_ptr<qorCurveEditorHost> curveEditorHostOf(const std::shared_ptr<qorViewer>& viewer);

// Writes an edited curve into the current proof image's process and into every other image
// of the layout that uses a process of the same name; false when it was not taken.
bool splineEditorChanged(std::shared_ptr<qorViewer> viewer, const std::string& channel,
                         const std::vector<float>& percents, const std::vector<float>& values);
// One image's part: the nodes must come as two lists of one length, at least two nodes; a
// channel whose curve ends up equal to its reference keeps none of its own.
bool splineEditorChanged4Image(const std::shared_ptr<qorViewer>& viewer, const std::string& channel,
                               const std::vector<float>& percents, const std::vector<float>& values,
                               const std::shared_ptr<qorProofImage>& image);
