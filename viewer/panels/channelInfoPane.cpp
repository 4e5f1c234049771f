// The ink-characteristics pane under a channel row: whether the channel follows the image's
// print process or has a curve of its own, and for its own curve a grid of 18 output values
// typed per fixed input. The choice and the typed values stay in the pane until SAVE: only
// then does the image's process change, go to the server and reach the image's rendering.
// CANCEL leaves the process exactly as it was.
#include "viewer/core/qorViewer.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorPrintProcess.h"
#include "server/qorProofImage.h"
#include "server/qorServerPrefs.h"
#include "viewer/core/qorImg.h"
#include "viewer/panels/qorChannelsPanel.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Columns are 74 apart, a 28 wide label and a 38 wide value with a gap of 8, so six of them take
// 444 of the pane's 450 pixels.
constexpr int32_t kCellsPerRow = 6;
// A provisional top used while building; showChannelInfo moves the pane under its row when it
// opens.
constexpr int32_t kPaneTop = 300;

std::string n(int32_t value) { return std::to_string(value); }

std::string tr(const char* text) { return ApplicationServices::translate(text); }

std::string number(float value)
{
    std::string out;
    printProcessText::appendNumber(out, value);
    return out;
}

// Only the text is escaped. The attributes are pasted as given, so they must be valid markup
// already and must not contain a text attribute of their own.
std::string textField(const std::string& attributes, const std::string& text)
{
    return "<textField " + attributes + " text='" + xmlEscape(text) + "'/>";
}

// The label is translated here, so callers pass the English word. A translated label passed in
// would be looked up a second time.
std::string paneButton(const std::string& id, const std::string& x, int32_t width, int32_t y, bool enabled,
                       const std::string& action, const std::string& label)
{
    return "<root type='rect'><VBox id='" + id + "' visible='false' enabled='" + (enabled ? "true" : "false") +
           "' x='" + x + "' y='" + n(y) + "' width='" + n(width) +
           "' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
           "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)' onClick='" +
           action + "'/>" +
           textField("id='text' y='2' height='15' width='100%' margin='0' align='center' color='white' fontSize='13'",
                     tr(label.c_str())) +
           "</root>";
}

// Rounds up so that a part-filled last row still gets its height: 18 nodes give 3 rows, 19 give 4,
// and none gives 0.
int32_t rowsFor(size_t nodes) { return static_cast<int32_t>((nodes + kCellsPerRow - 1) / kCellsPerRow); }

// A typed output: its leading whole number as atoi reads it (text gives 0), never above
// 100 per cent, which is as much ink as a channel can print.
float cellOutput(const std::string& text)
{
    // "150" gives 100, "12.5" gives 12 and an empty cell gives 0.
    const int32_t value = std::atoi(text.c_str());
    return static_cast<float>(std::min(value, 100));
}

int32_t topOf(const std::shared_ptr<qorUIObject>& object) { return object ? std::atoi(object->mBox.mY.c_str()) : 0; }

int32_t heightOf(const std::shared_ptr<qorUIObject>& object) { return object ? std::atoi(object->mBox.mH.c_str()) : 0; }

} // namespace

// An object that does not exist counts as not showing, so callers can ask before the pane has been
// built.
bool qorChannelsPanel::objectShows(const std::string& id)
{
    auto object = findUIObject(id);
    return object && object->isVisible();
}

void qorChannelsPanel::movePaneObject(const std::shared_ptr<qorUIObject>& object, int32_t y)
{
    if (!object)
        return;
    // The stored y is changed first, because updateBox below works out the new place from it.
    object->mBox.mY = n(y);
    object->mNeedsAlignment = true;
    // Placed at once: the spot-library picker is fitted below the pane before any paint.
    qorRect box = qorUIGroup::getRect();
    object->updateBox(box, true);
    object->setNeedsDisplay();
}

// Rows keep their y as if the list were unscrolled, so the scroll is taken off here: a row at 200
// that is 30 high, in a list scrolled by 50, gives 182. Without a row the result is -1.
int32_t qorChannelsPanel::paneTopUnder(int32_t index)
{
    auto row = getChannelItemByIndex(index);
    if (!row)
        return -1;
    return -mRowsScrollOffset + std::atoi(row->mBox.mY.c_str()) + std::atoi(row->mBox.mH.c_str()) + 2;
}

void qorChannelsPanel::createChannelInfoObjects()
{
    auto v = viewer();
    auto layer = v ? v->ui() : nullptr;
    if (!layer)
        return;
    // Read once, as the pane is built. A locked image disables SAVE and nothing else: the pane
    // still opens and CANCEL still closes it.
    const bool locked = v->mCurrentProofImage && v->mCurrentProofImage->locked;
    // Supplies the fixed inputs and the number of cells. checkSaveCustomProcessValues starts from
    // the same table, which is what keeps cell k and node k together when saving.
    const std::vector<qorFlexoEntry> nodes = qorServerPrefs::makeDummyProcessDataArray();
    // 18 nodes make 3 rows of 32 plus 36, so 132. The last row starts at 98 and is 24 high, which
    // leaves 10 pixels below it.
    const int32_t gridHeight = rowsFor(nodes.size()) * 32 + 36;
    const int32_t gridTop = kPaneTop + channelInfoFlexoOffset;
    const int32_t lowTop = gridTop + gridHeight;
    const std::string white = "align='left' color='white' fontSize='13' height='15'";

    const std::string header =
        "<root type='rect'><VBox id='channelInfoHeader' visible='false' x='100%-450' y='" + n(kPaneTop) +
        "' width='450' height='120' shadow='off' color='rgba(25%,25%,25%,100%)'/>" +
        textField("x='0' y='0' height='15' width='100%' align='center' color='white' fontSize='13'",
                  tr("Ink Characteristics")) +
        textField("x='50' y='28' width='100' " + white, tr("Source:")) +
        textField("x='100' y='28' width='300' " + white, tr("Profile Name")) + "</root>";

    std::string radio = "<root type='radio'><VBox id='processChoice' visible='false' x='100%-450' y='" +
                        n(kPaneTop + channelInfoProcessOffset) +
                        "' width='450' height='60' color='rgba(25%,25%,25%,100%)' "
                        "onChanged='channelInfoProcessSelected(?*)' selection='0'/>";
    // The translated label is also each button's data. The code that reads the choice therefore
    // compares against translated text, unlike the effects box, whose data is untranslated.
    const std::string choices[] = {tr("Use Process Default"), tr("Custom")};
    for (int32_t k = 0; k < 2; ++k)
        radio += "<radioButton x='50' y='" + n(28 * k) + "' width='200' height='28' text='" + xmlEscape(choices[k]) +
                 "' data='" + xmlEscape(choices[k]) +
                 "' offIcon='toolbar/radio_off.png' onIcon='toolbar/radio_on.png' "
                 "color='rgba(100%,100%,100%,100%)' selected='" +
                 (k == 0 ? "true" : "false") + "'></radioButton>";
    radio += "</root>";

    std::string grid = "<root type='rect'><VBox id='channelInfoFlexoCurve' visible='false' x='100%-450' y='" +
                       n(gridTop) + "' width='450' height='" + n(gridHeight) +
                       "' shadow='off' color='rgba(20%,20%,20%,100%)'/>";
    for (size_t k = 0; k < nodes.size(); ++k) {
        // Cell 8 falls in row 1, column 2: its label is at x 148, its value at x 176, and both at
        // y 66.
        const int32_t r = static_cast<int32_t>(k) / kCellsPerRow, c = static_cast<int32_t>(k) % kCellsPerRow;
        const std::string place = "y='" + n(r * 32 + 34) + "' height='24' margin='0' fontSize='13'";
        grid += textField("id='cellLabel" + n(static_cast<int32_t>(k)) + "' x='" + n(74 * c) + "' width='28' " + place +
                              " align='center' color='white'",
                          number(nodes[k].input));
        // The cell's index stands before the ?* placeholder, so flexoCurveCellEdited receives the
        // index first and the typed text second. Three characters are enough for 100, the highest
        // output kept. The id must stay cellValue plus the index, as filling, editing and saving
        // all find the field by it.
        grid += textField("id='cellValue" + n(static_cast<int32_t>(k)) + "' x='" + n(28 + 74 * c) + "' width='38' " +
                              place +
                              " align='left' color='black' background='true' backgroundColor='white' "
                              "editable='true' emptyValue='0' number='true' maximumCount='3' "
                              "editCallback='flexoCurveCellEdited(" +
                              n(static_cast<int32_t>(k)) + "?*)'",
                          number(nodes[k].output));
    }
    grid += "</root>";

    const std::string low = "<root type='rect'><VBox id='channelInfoLow' visible='false' x='100%-450' y='" + n(lowTop) +
                            "' width='450' height='34' shadow='off' color='rgba(20%,20%,20%,100%)'/></root>";
    const std::string save =
        paneButton("channelInfoSave", "100%-100", 90, lowTop + 4, !locked, "saveChannelInfo()", "SAVE");
    const std::string cancel =
        paneButton("channelInfoCancel", "100%-210", 100, lowTop + 4, true, "cancelChannelInfo()", "CANCEL");
    const paneObject objects[] = {
        {"channelInfoHeader", "rect", header},   {"channelInfoProcess", "radio", radio},
        {"channelInfoFlexoCurve", "rect", grid}, {"channelInfoLow", "rect", low},
        {"channelInfoSave", "rect", save},       {"channelInfoCancel", "rect", cancel},
    };
    addPaneObjects(layer, objects);
    // No row has the pane open yet.
    mOpenPaneRow = -1;
}

void qorChannelsPanel::showChannelInfo(int32_t index, bool show)
{
    // With -1 there is no row and nothing happens, so closing when no pane is open does no harm.
    auto row = index == -1 ? nullptr : getChannelItemByIndex(index);
    if (!row)
        return;
    // The colour editing area blocks opening only; a pane that is already open can still be
    // closed.
    if (show && editColorAreaShows())
        return;
    // While the measuring header shows, the pane neither opens nor closes.
    if (objectShows("channelMeasureHeader"))
        return;
    auto v = viewer();
    mOpenPaneRow = show ? index : -1;
    row->mSelected = show;
    const int32_t y = paneTopUnder(index);
    auto header = findUIObject("channelInfoHeader");
    if (header) {
        header->setVisible(show);
        if (show)
            movePaneObject(header, y);
    }
    // Taken from the stored process and not from the radio control, so a choice that was never
    // saved has no effect here.
    bool custom = false;
    if (v && v->mCurrentProofImage)
        custom = v->mCurrentProofImage->printProcess.hasCustomData4Channel(makeChannelId(index, row->mName));
    if (auto radio = std::dynamic_pointer_cast<qorUIObjectRadioControl>(findUIObject("channelInfoProcess"))) {
        radio->setVisible(show);
        if (show)
            movePaneObject(radio, y + channelInfoProcessOffset);
        // Set on closing as well as on opening. This is how CANCEL drops an unsaved choice: the
        // control goes back to what the process holds.
        radio->setSelected(custom ? 1 : 0);
    }
    auto grid = findUIObject("channelInfoFlexoCurve");
    if (grid) {
        grid->setVisible(show && custom);
        // The cells are filled even when the grid stays hidden, so switching to "Custom" later
        // shows the channel's current curve. Filling also overwrites values typed earlier and not
        // saved.
        if (show) {
            initPrintProcessEditCells(index, row->mName);
            movePaneObject(grid, y + channelInfoFlexoOffset);
        }
    }
    for (const char* id : {"channelInfoLow", "channelInfoSave", "channelInfoCancel"})
        if (auto object = findUIObject(id)) {
            object->setVisible(show);
            if (show)
                movePaneObject(object, y + channelInfoFlexoOffset + (std::string(id) == "channelInfoLow" ? 0 : 4));
        }
    // Opening with a custom curve pushes the low bar below the grid, and closing ends any cell
    // editing. Opening without one needs neither, as the loop above has already put the bar in the
    // grid's place.
    if ((show && custom) || !show)
        showFlexoCurveEdit(0, show);
    // Comes after the bar has its final place, because the spot-library picker is fitted below the
    // pane.
    checkResizePantone(0, show);
    setNeedsDisplay();
}

// Shows or hides the grid and moves the bar and buttons to suit, without touching the process. It
// measures from the header, so the header has to be in place before the call.
void qorChannelsPanel::showFlexoCurveEdit(int32_t /*unused*/, bool show)
{
    auto header = findUIObject("channelInfoHeader");
    if (!header)
        return;
    mFlexoCurveShown = show;
    const int32_t top = topOf(header);
    auto grid = std::dynamic_pointer_cast<qorUIObjectRect>(findUIObject("channelInfoFlexoCurve"));
    // Without the grid the bar takes the grid's own place. With a grid 132 high it goes 134 lower,
    // the height plus a gap of 2.
    int32_t bar = top + channelInfoFlexoOffset;
    if (grid) {
        grid->setVisible(show);
        if (show) {
            movePaneObject(grid, top + channelInfoFlexoOffset);
            bar = top + channelInfoFlexoOffset + heightOf(grid) + 2;
        } else {
            // A cell can still be in editing when the grid is hidden by the radio choice or by
            // closing the pane; its editing is ended so that no hidden field stays active.
            for (const auto& field : grid->textFields())
                if (field && field->mEditing)
                    field->endEditing(false);
        }
    }
    movePaneObject(findUIObject("channelInfoLow"), bar);
    movePaneObject(findUIObject("channelInfoSave"), bar + 4);
    movePaneObject(findUIObject("channelInfoCancel"), bar + 4);
    if (show)
        checkResizePantone(0, true);
    setNeedsDisplay();
}

// Finds the curve to show, from the most specific source to the most general: the image's own
// curve, the server's default for this process and channel, the "Spots" default if the channel is
// a spot, then the "All" default. A later source is asked only while the earlier ones gave
// nothing. The result is false if all are empty, and what nodes held before is lost once the
// lookup starts.
bool qorChannelsPanel::getFlexoData4Channel(int32_t index, std::vector<qorFlexoEntry>& nodes)
{
    auto row = getChannelItemByIndex(index);
    auto v = viewer();
    auto img = v ? v->selectedImg() : nullptr;
    if (!row || !v || !v->mCurrentProofImage || !img)
        return false;
    qorPrintProcess& process = v->mCurrentProofImage->printProcess;
    const std::string key = makeChannelId(index, row->mName);
    nodes = process.getCurve4Channel(key);
    const qorServerPrefs* prefs = v->serverPrefs();
    const std::string name = process.getProcessName(false);
    if (nodes.empty() && prefs)
        nodes = prefs->getDefaultCurve4Channel(name, key);
    // The profile's channel names and indices come from the selected image and decide whether this
    // row counts as a spot channel.
    if (nodes.empty() && prefs &&
        isChannelSpot(index, row->mName, static_cast<int32_t>(img->mProfileChannelNames.size()),
                      img->mProfileChannelIndices))
        nodes = prefs->getDefaultCurve4Channel(name, "Spots");
    if (nodes.empty() && prefs)
        nodes = prefs->getDefaultCurve4Channel(name, "All");
    return !nodes.empty();
}

void qorChannelsPanel::initPrintProcessEditCells(int32_t index, const std::string& /*name*/)
{
    auto v = viewer();
    std::vector<qorFlexoEntry> nodes;
    // If no curve is found, the cells keep the text they have.
    if (!v || !v->mCurrentProofImage || !getFlexoData4Channel(index, nodes))
        return;
    auto grid = std::dynamic_pointer_cast<qorUIObjectRect>(findUIObject("channelInfoFlexoCurve"));
    if (!grid)
        return;
    // Outputs are written by position and the input labels are left alone, so a curve is expected
    // to have its nodes in the order of the grid's fixed inputs. Nodes beyond the last cell are
    // skipped.
    for (size_t k = 0; k < nodes.size(); ++k)
        if (auto cell = grid->findTextField("cellValue" + n(static_cast<int32_t>(k))))
            cell->setText(number(nodes[k].output));
}

void qorChannelsPanel::checkSaveCustomProcessValues(int32_t index)
{
    auto v = viewer();
    auto row = index == -1 ? nullptr : getChannelItemByIndex(index);
    if (!v || !row || !v->mCurrentProofImage)
        return;
    qorProofImage& image = *v->mCurrentProofImage;
    // Built from the index and the name together, in the same way as for reading, so the saved
    // curve is found again when the pane next opens.
    const std::string key = makeChannelId(index, row->mName);
    auto radio = std::dynamic_pointer_cast<qorUIObjectRadioControl>(findUIObject("channelInfoProcess"));
    auto chosen = radio ? radio->getSelectedButton() : nullptr;
    // Compared with the translated label, as the buttons were built with it. If no button is
    // selected, the values in the grid are saved as a custom curve.
    if (chosen && chosen->getLabel() == tr("Use Process Default")) {
        // An empty curve string stands for following the process default, and the channel's
        // opacity goes back to full with it.
        image.printProcess.mCurves[key] = "";
        image.printProcess.mOpacities[key] = 1.0f;
    } else {
        // The table gives the inputs and the cells replace its outputs. A cell that cannot be
        // found leaves the table's output in place.
        std::vector<qorFlexoEntry> nodes = qorServerPrefs::makeDummyProcessDataArray();
        auto grid = std::dynamic_pointer_cast<qorUIObjectRect>(findUIObject("channelInfoFlexoCurve"));
        for (size_t k = 0; k < nodes.size(); ++k)
            if (auto cell = grid ? grid->findTextField("cellValue" + n(static_cast<int32_t>(k))) : nullptr)
                nodes[k].output = cellOutput(cell->text());
        image.printProcess.mCurves[key] = qorPrintProcess::makeProcessDataString(nodes);
    }
    // The process must already hold the new curve at this point: the server update, the name shown
    // in the panel and the image's rendering all follow from it.
    image.wsUpdatePrintProcess();
    if (auto field = findTextField("printProcess"))
        field->setText(tr("Print Process:") + " " + image.printProcess.getProcessName(true));
    v->applyPrintProcessToImage(v->selectedImg());
}

// ---- the viewer's handlers ----

void qorViewer::showChannelInfo(int32_t index)
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    // While the panel carries the effects box (3-D preview), the row's information switch
    // opens that box under the row, or closes the open one.
    if (auto header = panel->findUIObject("channelFxInfoHeader")) {
        // Closes the row that has the box open, which may differ from the row just pressed.
        // Pressing another row's switch thus closes the box first, and a second press opens it
        // there.
        if (header->isVisible())
            panel->showChannelFXInfo(panel->mFxChannel, false);
        else
            panel->showChannelFXInfo(index, true);
        return;
    }
    // The header's visibility decides the direction, so the same switch opens and closes the pane.
    panel->showChannelInfo(index, !panel->objectShows("channelInfoHeader"));
}

void qorViewer::channelInfoProcessSelected(const std::string& text)
{
    // The text is the pressed button's data, which was translated when the pane was built, so it
    // is compared with the translation of "Custom".
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    // The choice shows or hides the grid only; the process changes when the pane is saved.
    panel->showFlexoCurveEdit(0, text == ApplicationServices::translate("Custom"));
}

void qorViewer::flexoCurveCellEdited(int32_t cell, const std::string& base64Text)
{
    // The text arrives in Base64 and is put into the cell decoded. The limit of 100 is applied
    // when the pane is saved, so until then the cell can show a higher number.
    auto panel = getChannelsPanel();
    auto grid = panel ? panel->findUIObjectRect("channelInfoFlexoCurve") : nullptr;
    if (auto field = grid ? grid->findTextField("cellValue" + std::to_string(cell)) : nullptr)
        field->setText(Base64::decode(base64Text));
}

void qorViewer::saveChannelInfo()
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    // Copied first, because closing the pane sets mOpenPaneRow to -1.
    const int32_t row = panel->mOpenPaneRow;
    // Has to run before the pane is closed: closing sets the radio control back to the stored
    // process, and a new choice would be lost before it was read.
    panel->checkSaveCustomProcessValues(row);
    panel->showChannelInfo(row, false);
    panel->uneditChannels();
}

void qorViewer::cancelChannelInfo()
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    // Both boxes use this handler for their CANCEL button. If the effects box exists in the panel
    // it is the one to close, and the ink pane is left alone.
    if (panel->findUIObject("channelFxInfoHeader")) {
        // With no effects box open there is nothing to cancel, and the channels keep their editing
        // state.
        if (panel->mFxChannel != -1) {
            panel->showChannelFXInfo(panel->mFxChannel, false);
            panel->uneditChannels();
        }
        return;
    }
    // Nothing is written to the process. Closing resets the radio control, and the typed cells are
    // filled again from the stored curve at the next opening.
    panel->showChannelInfo(panel->mOpenPaneRow, false);
    panel->uneditChannels();
}
