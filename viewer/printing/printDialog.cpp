// The print dialog: its description, the options read back from it when printing starts,
// and its fields' handlers.
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorEmailDialog.h"
#include "viewer/core/customElements.h"
#include "viewer/core/qorViewer.h"
#include "viewer/printing/printGroups.h"
#include "viewer/printing/printRules.h"
#include "viewer/printing/qorPrintingState.h"

#include <algorithm>
#include <vector>

namespace {

// These ids tie the description to the code that reads it back: kPrintGroup must equal the
// groupBox id that printDialogDocument writes, and kLabels and kPages are the rects whose text
// fields are looked up by name. The group's name is also spelled out in the
// "removeGroup(printDialog)" actions, so a rename has to reach those too.
const char* const kPrintGroup = "printDialog";
const char* const kLabels = "printLabelsBox";
const char* const kPages = "printPagesFromTo";

std::string number(int value) { return std::to_string(value); }

std::string inRoot(const std::string& inner) { return "<root>" + inner + "</root>"; }

// The y is counted from the top of the labels box, which starts 28 below the dialog's top, so a
// label meant to line up with a control takes that control's offset less 28. "Page Size:" at 223
// lands at 251, the row of the paper combo.
std::string label(int y, const std::string& text)
{
    return "<textField x='0' y='" + number(y) +
           "' width='120' height='22' align='right' color='white' fontSize='11' text='" + xmlEscape(text) +
           "'></textField>";
}

// The attributes and icon names go into the markup as they are, so the caller must pass them
// already valid as XML.
std::string radioButton(const std::string& attributes, const std::string& off, const std::string& on, bool selected)
{
    return "<radioButton " + attributes + " offIcon='" + off + "' onIcon='" + on + "' selected='" +
           (selected ? "true" : "false") + "'></radioButton>";
}

// Only the text is escaped. onClick goes in raw, so it must not hold a single quote or other
// markup characters.
std::string button(int x, int y, int width, const std::string& onClick, const std::string& text)
{
    return inRoot("<VBox x='" + number(x) + "' y='" + number(y) + "' width='" + number(width) +
                  "' height='20' onClick='" + onClick +
                  "' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' overHighlight='rgba(40%,40%,40%,100%)' "
                  "clickHighlight='rgba(0%,0%,90%,100%)'></VBox>"
                  "<textField y='0' height='15' margin='0' width='100%' align='center' color='white' fontSize='13' "
                  "text='" +
                  xmlEscape(text) + "'></textField>");
}

// Counts the images of the whole proof, whatever file they belong to, and gives 0 while there are
// no viewer parameters, which keeps the page fields locked.
int pageCount(const qorViewer& viewer)
{
    return viewer.mViewerParams ? static_cast<int>(viewer.mViewerParams->images.size()) : 0;
}

} // namespace

// The cover of a print dialog over the whole view; Escape clicks the dialog's Cancel.
std::string printDialogBackground(const std::string& cancelButton)
{
    return inRoot(
        "<HBox x='0' y='0' width='100%' height='100%' backgroundVisible='false' mouseEventsOnInvisible='true' "
        "color='rgba(0%,0%,0%,0%)' fadeEffect='false' returnTrueIfContainsMouseOnMoveEvent='true' escapeButton='" +
        cancelButton + "'></HBox>");
}

// The 28-high title bar takes the top of the frame, so content placed by the caller has to start
// at y + 28. For the print dialog the remaining 402 of its 430 is the height of the labels box.
std::string printDialogFrame(int x, int y, int width, int height, const std::string& title)
{
    return inRoot("<HBox x='" + number(x) + "' y='" + number(y) + "' width='" + number(width) + "' height='" +
                  number(height) +
                  "' align='top' spacing='4' cornerSize='0' shadow='on' shadowSize='10' color='rgba(20%,20%,20%,90%)' "
                  "fadeEffect='false'></HBox>"
                  "<titleBar text='" +
                  xmlEscape(title) +
                  "' x='0' y='0' width='100%' height='28' hideButton='false' draggable='false' "
                  "background='rgba(10%,10%,10%,90%)' color='rgba(90%,90%,90%,100%)'></titleBar>");
}

// Gives code outside this file the same button as the print dialog's own, since button() is local
// to it.
std::string printDialogButton(int x, int y, int width, const std::string& onClick, const std::string& text)
{
    return button(x, y, width, onClick, text);
}

// The dialog's left edge and top for its size: centred on the viewport, on its left half
// when the viewer spans two displays or more. A side panel open along the right edge is drawn
// over the dialog: the dialog is centred on the part of the viewport left of it, so that its
// PRINT and CANCEL buttons stay in sight and under the pointer.
std::pair<int, int> qorViewer::printDialogOrigin(int halfHeight) const
{
    // r is a copy, so narrowing it below leaves the real viewport as it was. The cast is needed
    // because this method is const and viewport() is not.
    qorRect r = const_cast<qorViewer*>(this)->viewport().mViewport;
    // The width never falls below the dialog's 470, however wide the side panel is. On one display
    // a viewport from 0 to 1600 with a 300 panel ends at 1300, so the left edge is 650 - 235 =
    // 415; at the minimum width it is the viewport's own left edge.
    r.right = std::max(r.left + 470, r.right - openSidePanelWidth());
    const std::string anchor = configDisplays().size() >= 2 ? "25%" : "50%";
    const int x = int(r.left) + intValueScaled((anchor + "-235").c_str(), 100, int(r.right - r.left));
    const int y = int(r.top) + intValueScaled(("50%-" + number(halfHeight)).c_str(), 100, int(r.bottom - r.top));
    return {x, y};
}

// Builds the whole dialog from mPrintOptions, so it opens with the choices of the last collected
// job. The x and y are the dialog's top left corner, and each object is placed from them by
// absolute position, so moving one row means changing its label's offset as well.
std::string qorViewer::printDialogDocument(int x, int y) const
{
    const qorViewerPrintOptions& o = mPrinting->mPrintOptions;
    std::vector<std::pair<std::string, std::string>> pieces; // (id, type) with descriptions below
    std::vector<std::string> d;
    // Both lists grow together here and nowhere else, which keeps d[i] the description of
    // pieces[i] for the loop that writes the document.
    auto add = [&](const char* id, const char* type, std::string description) {
        pieces.emplace_back(id, type);
        d.push_back(std::move(description));
    };
    add("mainBox", "titledObject", printDialogFrame(x, y, 470, 430, "Print Images"));
    add(kLabels, "rect",
        inRoot("<VBox x='" + number(x + 5) + "' y='" + number(y + 28) +
               "' width='120' height='402' shadow='off' color='rgba(0%,0%,0%,0%)'></VBox>" + label(15, "Print: ") +
               label(93, "Options:") + label(171, "Pages:") + label(223, "Page Size:") + label(259, "Orientation:") +
               label(294, "Show Report Title:") + label(320, "Title:") +
               "<textField id='printTitle' editable='true' x='125' y='322' width='320' height='15' align='left' "
               "spacing='2' centerVertically='false' color='white' fontSize='12' text='" +
               xmlEscape(o.mTitle) +
               "' background='true' backgroundColor='rgb(30%,30%,30%, 0%)' borderColor='black' borderSize='1' "
               "changedCallback='printTitleChanged(?*)' editCallback='printTitleChanged(?*)'></textField>"));
    // boxes and boxIds are matched by position, and the loop below counts to a literal 5: a new
    // check box needs an entry in both, a new bound and a getPrintCheck line in
    // printCollectOptions.
    const std::pair<const char*, bool> boxes[] = {{"Images", o.mPrintImages},
                                                  {"Annotations", o.mPrintAnnotations},
                                                  {"Status", o.mPrintStatus},
                                                  {"Show Markups", o.mShowMarkups},
                                                  {"Scale To Fit", o.mScaleToFit}};
    const char* const boxIds[] = {"printImages", "printAnnotations", "printStatus", "printShowMarkups",
                                  "printScaleToFit"};
    // Rows are 26 apart. The fourth, "Show Markups", sits at 43 + 78 = 121, level with the
    // "Options:" label at 28 + 93.
    for (int i = 0; i < 5; ++i)
        add(boxIds[i], "checkbox",
            makeCheckBox(boxes[i].first, "", "", x + 125, y + 43 + 26 * i, 340, 20, 0, boxes[i].second));
    const std::string radioOff = "toolbar/radio_off.png", radioOn = "toolbar/radio_on.png";
    // The button texts double as values: printCollectOptions compares the chosen label with
    // "Faster Printing", so rewording or translating it here alone would make that choice read as
    // higher quality.
    add("printQuality", "radio",
        "<root type='radio'><HBox id='printQuality' x='" + number(x + 125) + "' y='" + number(y + 168) +
            "' width='220' height='26' shadow='off' color='rgba(0%,0%,0%,0%)'></HBox>" +
            radioButton("x='0' y='0' width='110' height='26' color='white' text='Faster Printing'", radioOff, radioOn,
                        o.mFasterPrinting) +
            radioButton("x='110' y='0' width='110' height='26' color='white' text='Higher Quality'", radioOff, radioOn,
                        !o.mFasterPrinting) +
            "</root>");
    // The object is found by "printPageRange", not by the inner box's id "pagesRange". Its first
    // label is compared as text too, so "All Files and Pages" must stay the same in both places.
    add("printPageRange", "radio",
        "<root type='radio'><HBox id='pagesRange' x='" + number(x + 125) + "' y='" + number(y + 194) +
            "' width='185' height='52' shadow='off' color='rgba(0%,0%,0%,0%)' "
            "onChanged='setEnablePagesRange(?*)'></HBox>" +
            radioButton("x='0' y='0' width='100%' height='26' color='white' text='All Files and Pages'", radioOff,
                        radioOn, o.mAllPages) +
            radioButton("x='0' y='26' width='100%' height='26' color='white' text='Current File from Page'", radioOff,
                        radioOn, !o.mAllPages) +
            "</root>");
    // Both fields open showing 1, whatever range the last job used, and are described as editable;
    // openPrintDialog locks them afterwards when they don't apply.
    auto pageField = [](const char* id, int fieldX, const char* callback) {
        return std::string("<textField id='") + id +
               "' editable='true' number='true' emptyValue='0' maximumCount='3' x='" + number(fieldX) +
               "' y='4' width='50' height='15' align='center' color='white' fontSize='12' text='1' "
               "background='true' backgroundColor='rgb(30%,30%,30%)' changedCallback='" +
               callback + "' editCallback='" + callback + "'></textField>";
    };
    // Placed at y + 222 to stand beside the second radio row, "Current File from Page", which
    // begins at 194 + 26 = 220.
    add(kPages, "rect",
        inRoot("<HBox x='" + number(x + 315) + "' y='" + number(y + 222) +
               "' width='125' height='24' shadow='off' color='rgba(0%,0%,0%,0%)'></HBox>" +
               pageField("pageFrom", 0, "printFromPageChanged(?*)") +
               "<textField x='50' y='4' width='25' height='15' align='center' color='white' fontSize='12' "
               "text='to'></textField>" +
               pageField("pageTo", 70, "printToPageChanged(?*)")));
    // These buttons are pictures without text, so the choice travels in their data value, and
    // printCollectOptions reads mData instead of the label.
    add("paperOrientation", "radio",
        "<root type='radio'><HBox id='paperOrientation' x='" + number(x + 125) + "' y='" + number(y + 277) +
            "' width='100' height='40' shadow='off' color='rgba(0%,0%,0%,0%)'></HBox>" +
            radioButton("x='0' y='0' width='50' height='38' text='' data='portrait'", "toolbar/but_portrait.png",
                        "toolbar/but_portrait_selected.png", o.mPortrait) +
            radioButton("x='42' y='0' width='50' height='38' text='' data='landscape'", "toolbar/but_landscape.png",
                        "toolbar/but_landscape_selected.png", !o.mPortrait) +
            "</root>");
    add("printShowTitle", "checkbox",
        makeCheckBox(" ", "setEnablePrintTitle(?*)", "", x + 125, y + 322, 340, 20, 0, o.mShowTitle));
    add("printLowButton", "rect",
        inRoot("<HBox x='" + number(x) + "' y='" + number(y + 388) +
               "' width='470' height='36' shadow='off' color='rgba(15%,15%,15%,100%)'></HBox>"));
    add("printPrintButton", "rect", button(x + 370, y + 393, 90, "printJob()", "PRINT"));
    // This id is the one handed to printDialogBackground as the escape button, so the two have to
    // change together.
    add("printCancelButton", "rect",
        button(x + 260, y + 393, 100, "cancelPrint()", ApplicationServices::translate("CANCEL")));
    // The open list's rows are grey under their white names, as in the other dialogs' combos:
    // rows without a colour of their own are white and hide the names.
    std::vector<std::string> texts, data;
    // The text is what the list shows; the data is what getPrintPaper returns and what
    // openPrintDialog selects by, so both lists must keep the same order.
    for (const printRules::Paper& paper : printRules::papers()) {
        texts.emplace_back(paper.text);
        data.emplace_back(paper.data);
    }
    add("printPapersCombo", "comboBox",
        qorUIObjectsLayer::makeComboBox("printPapersCombo", kPrintGroup, number(x + 128), number(y + 251), 250, 300, 20,
                                        20, "grey", "grey", "black", "white", texts, data, {}, false, "grey", "grey",
                                        "white", true, "printPaperCombo.changedTo"));

    // Each description is markup stored inside an attribute. Base64 keeps its quotes and angle
    // brackets from ending that attribute early.
    std::string doc = "<root><groupBox id='printDialog' content='" +
                      Base64::encode(printDialogBackground("printCancelButton")) + "' type='printDialog'/>";
    for (size_t i = 0; i < pieces.size(); ++i)
        doc += "<object64 id='" + pieces[i].first + "' needsAlignment='false' visible='true' content='" +
               Base64::encode(d[i]) + "' type='" + pieces[i].second + "'/>";
    return doc + "</root>";
}

// Returns false when there is no UI layer to register with. Any name other than "printDialog"
// registers the download dialog, and groupType must not be null because it is made into a
// std::string.
bool qorViewer::registerPrintTypes(const char* groupType)
{
    auto layer = ui();
    if (!layer)
        return false;
    if (std::string(groupType) == "printDialog")
        addDialogElements(layer, "printDialog", &createPrintingGroup<qorPrintDialog>);
    else
        addDialogElements(layer, "download4PrintDialog", &createPrintingGroup<qorDownload4PrintDialog>);
    return true;
}

// The custom type is registered before the group is created, since the document names it as its
// type. The steps after creation finish what the description leaves open: the selected paper and
// which text fields accept typing.
void qorViewer::openPrintDialog()
{
    if (!registerPrintTypes("printDialog"))
        return;
    // 215 is half of the 430 height given to the frame; a change of one needs the other.
    const auto [x, y] = printDialogOrigin(215);
    auto group = createGroup(printDialogDocument(x, y), true);
    if (!group)
        return;
    group->setVisible(true);
    if (auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject("printPapersCombo"))) {
        combo->buildFilteredList();
        combo->selectItemByData(mPrinting->mPrintOptions.mPaper, false);
    }
    // The page and title fields are all described as editable, so without these two calls they
    // would accept typing even with all pages chosen or the title switched off.
    setEnablePrintPagesFromTo(mPrinting->mPrintOptions.mAllPages);
    setEnablePrintTitleEditing(mPrinting->mPrintOptions.mShowTitle);
}

// Must run while the dialog still exists, which is why printJob calls it before queuing the
// group's removal. A missing control is not an error: its check box reads as false and its text as
// empty, and those values overwrite the stored options.
void qorViewer::printCollectOptions()
{
    qorViewerPrintOptions& o = mPrinting->mPrintOptions;
    o.mPrintImages = getPrintCheck("printImages");
    o.mPrintAnnotations = getPrintCheck("printAnnotations");
    o.mPrintStatus = getPrintCheck("printStatus");
    o.mShowMarkups = getPrintCheck("printShowMarkups");
    o.mScaleToFit = getPrintCheck("printScaleToFit");
    o.mFasterPrinting = getPrintRadio("printQuality") == "Faster Printing";
    o.mAllPages = getPrintRadio("printPageRange") == "All Files and Pages";
    // The numbers are taken as the fields show them. A range such as 5 to 2 matches no page, and
    // printJob then tells the user and keeps the dialog open.
    o.mPageFrom = uiUtils::leadingInt(getPrintText(kPages, "pageFrom"));
    o.mPageTo = uiUtils::leadingInt(getPrintText(kPages, "pageTo"));
    // The orientation is taken too, so that a landscape choice prints landscape; without
    // the control the flag stays as it was.
    if (auto group = findGroup(kPrintGroup))
        if (auto radio = std::dynamic_pointer_cast<qorUIObjectRadioControl>(group->findUIObject("paperOrientation")))
            if (auto chosen = radio->getSelectedButton())
                o.mPortrait = chosen->mData != "landscape";
    o.mShowTitle = getPrintCheck("printShowTitle");
    o.mTitle = getPrintText(kLabels, "printTitle");
    o.mPaper = getPrintPaper();
    // Comes after mPaper is stored, so that the size is parsed from the paper just chosen and not
    // from the previous one.
    o.parsePaperSize();
}

// An absent dialog, an unknown id and an object that is not a check box all give false, the same
// answer as an unticked box.
bool qorViewer::getPrintCheck(const std::string& id)
{
    auto group = findGroup(kPrintGroup);
    auto box = group ? std::dynamic_pointer_cast<qorUIObjectCheckBox>(group->findUIObject(id)) : nullptr;
    if (!box)
        return false;
    // Until its pictures are loaded the box shows nothing: its choice is the one it was
    // described with or last given.
    if (!box->imageWidget())
        return box->mToggle && box->mPendingSelected;
    return box->selected();
}

// Returns the chosen button's visible label, or an empty string when nothing is chosen. The empty
// string equals no label, so the callers' comparisons then come out false.
std::string qorViewer::getPrintRadio(const std::string& id)
{
    auto group = findGroup(kPrintGroup);
    auto radio = group ? std::dynamic_pointer_cast<qorUIObjectRadioControl>(group->findUIObject(id)) : nullptr;
    auto chosen = radio ? radio->getSelectedButton() : nullptr;
    return chosen ? chosen->getLabel() : std::string();
}

std::string qorViewer::getPrintText(const std::string& object, const std::string& field)
{
    return getTextValue(kPrintGroup, object, field);
}

// Gives the selected entry's data, not its displayed text, and an empty string when no paper is
// selected.
std::string qorViewer::getPrintPaper()
{
    auto group = findGroup(kPrintGroup);
    auto combo =
        group ? std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject("printPapersCombo")) : nullptr;
    auto item = combo ? combo->getSelectedItem() : nullptr;
    return item ? item->getData() : std::string();
}

// The field is not an object of the group itself: it is searched for inside the rect that holds
// it, so both names are needed. A failure at any step gives an empty string, which can't be told
// from an empty field.
std::string qorViewer::getTextValue(const std::string& group, const std::string& object, const std::string& field)
{
    auto found = findGroup(group);
    auto box = found ? std::dynamic_pointer_cast<qorUIObjectRect>(found->findUIObject(object)) : nullptr;
    auto textField = box ? std::dynamic_pointer_cast<qorUITextField>(box->findByID(field)) : nullptr;
    return textField ? textField->text() : std::string();
}

namespace {

// Changes only whether the field accepts typing; its text stays and is still collected. Does
// nothing when the group, rect or field isn't found, so it has effect only after the group is
// created.
void setEditable(qorViewer& viewer, const char* object, const char* field, bool editable)
{
    auto group = viewer.findGroup(kPrintGroup);
    auto box = group ? std::dynamic_pointer_cast<qorUIObjectRect>(group->findUIObject(object)) : nullptr;
    if (auto textField = box ? std::dynamic_pointer_cast<qorUITextField>(box->findByID(field)) : nullptr)
        textField->mEditable = editable;
}

} // namespace

// Takes the state of the "all pages" choice, so true locks the fields. With five images and a
// range chosen they open up; with a single image they stay locked either way.
void qorViewer::setEnablePrintPagesFromTo(bool allPages)
{
    const bool editable = pageCount(*this) >= 2 && !allPages;
    setEditable(*this, kPages, "pageFrom", editable);
    setEditable(*this, kPages, "pageTo", editable);
}

void qorViewer::setEnablePrintTitleEditing(bool enable) { setEditable(*this, kLabels, "printTitle", enable); }

// The typed text arrives Base64 encoded. The clamped number is written back to the field, so the
// field itself holds the value that printCollectOptions reads later.
void qorViewer::printFromPageChanged(const std::string& base64)
{
    const int32_t from = printRules::clampPage(uiUtils::leadingInt(Base64::decode(base64)), pageCount(*this));
    setTextValue(kPrintGroup, kPages, "pageFrom", std::to_string(from));
    // Keeps the range from running backwards when its start moves past its end: with ten pages,
    // typing 5 while the end shows 2 gives 5 to 5.
    if (uiUtils::leadingInt(getPrintText(kPages, "pageTo")) < from)
        setTextValue(kPrintGroup, kPages, "pageTo", std::to_string(from));
}

// Adjusts only the end of the range and leaves "pageFrom" as it is, unlike the handler above.
void qorViewer::printToPageChanged(const std::string& base64)
{
    const int32_t to = printRules::clampPage(uiUtils::leadingInt(Base64::decode(base64)), pageCount(*this));
    setTextValue(kPrintGroup, kPages, "pageTo", std::to_string(to));
}

// Stores the decoded title in the field only; mTitle takes it when printCollectOptions runs.
void qorViewer::printTitleChanged(const std::string& base64)
{
    setTextValue(kPrintGroup, kLabels, "printTitle", Base64::decode(base64));
}

// The removal is queued instead of done at once, so the group is not taken away in the middle of
// handling its own button's click. Edits are dropped with it, because the controls are copied to
// mPrintOptions only by printCollectOptions.
void qorViewer::cancelPrint() { addDelayedAction("removeGroup(printDialog)", 0); }
