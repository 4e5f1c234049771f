// The spot-colour libraries' texts and the floating colour: the entries of the library
// combo, the rows of a library file, the channel names sent to the page, and the colour
// dragged from the picker's list onto a spot channel's row.
#include "viewer/panels/spotLibraries.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "foundation/qorPathFormat.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorMasterLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/libraryPaths.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"
#include "viewer/panels/qorChannelsPanel.h"
#include "widgets/colorsListWidget.h"

#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Adds a manifest's entries to the two lists. A file that does not exist leaves them untouched, so
// it counts as an empty manifest.
void readManifestInto(const std::string& path, const std::string& prefix, std::vector<std::string>& names,
                      std::vector<std::string>& values, const std::vector<std::string>* excluded)
{
    if (!fileExists(path))
        return;
    ApplicationServices::parseSpotManifestFile(path, prefix, names, values, excluded);
}

// The fallback is for an absent attribute only; one that is present but empty gives "". The text
// is copied before the libxml2 string is freed.
std::string propOr(xmlNodePtr node, const char* name, const std::string& fallback)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return fallback;
    std::string text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return text;
}

// Stream output drops trailing zeros and keeps six significant digits: 0.5 gives "0.5", where
// std::to_string would give "0.500000".
std::string floatText(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

// ---- the library entries ----

spotLibraryEntries assembleSpotLibraryEntries(const std::string& serverFolder, bool supportsCompanies,
                                              const std::string& companyId)
{
    std::vector<std::string> leftOut, names, values;
    std::vector<std::string> ignored;
    // Only the names of the obsolete libraries matter, so their values go to a list that is not
    // read again.
    readManifestInto(serverFolder + "Spots/obsoleteSpotsManifest.xml", "", leftOut, ignored, nullptr);
    readManifestInto(serverFolder + "Spots/defaultSpotsManifest.xml", "", names, values, nullptr);
    // This must come before the company manifest is read: `names` holds just the default libraries
    // here, and together with the obsolete ones they are the names that manifest may not add
    // again. The default manifest itself is read without exclusions.
    leftOut.insert(leftOut.end(), names.begin(), names.end());
    // With a company library, a company id of "42" gives the prefix "42/"; without one the prefix
    // is empty.
    const std::string prefix = hasCompanyLibrary(supportsCompanies, companyId) ? companyId + "/" : std::string();
    readManifestInto(companyManifestLocalPath(serverFolder, "Spots", supportsCompanies, companyId, "spotsManifest.xml"),
                     prefix, names, values, &leftOut);
    spotLibraryEntries entries;
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
        // A refused value drops its label too, so labels and values keep matching by index.
        if (!isPlainLibraryValue(values[i]))
            continue;
        entries.labels.push_back(colorsListWidget::libraryName4UI(names[i]));
        entries.values.push_back(values[i]);
    }
    return entries;
}

// ---- the rows of a library file ----

std::string spotLibrarySwatch(int64_t rgb)
{
    // Each byte becomes a whole percentage, cut and not rounded. For 0xFF8000 the parts are 255,
    // 128 and 0, which give "rgb(100%,50%,0%)"; 128 / 2.55 is about 50.2.
    const auto part = [&](int shift) {
        const int64_t component = (rgb >> shift) & 0xff;
        return std::to_string(static_cast<int32_t>(static_cast<float>(component) / 2.55f));
    };
    return "rgb(" + part(16) + "%," + part(8) + "%," + part(0) + "%)";
}

// Gives no value when the file cannot be read as XML, and an empty "<root></root>" when it can but
// has no "p" elements, so a caller can tell the two apart.
std::optional<std::string> spotLibraryRows(const std::string& path)
{
    xmlDocPtr doc = readOutsideXmlFile(path.c_str(), kXmlParseStrictOptions);
    std::fprintf(stderr, "done reading list:%s doc=%lx\n", path.c_str(),
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(doc)));
    if (!doc)
        return std::nullopt;
    std::string rows = "<root>";
    int32_t row = 0;
    if (xmlNodePtr root = xmlDocGetRootElement(doc))
        for (xmlNodePtr child = root->children; child; child = child->next) {
            // The children include the whitespace between elements; skipping it before the counter
            // moves keeps the row colours alternating.
            if (child->type != XML_ELEMENT_NODE || xmlStrcmp(child->name, BAD_CAST "p") != 0)
                continue;
            const std::string name = propOr(child, "n", "");
            // The colour is read as decimal, so 16744448 stands for 0xFF8000. A missing attribute
            // gives 0, a black swatch.
            const int64_t colour = std::atoll(propOr(child, "c", "0").c_str());
            rows += "<listItem color='" + std::string(row % 2 == 0 ? "dark grey" : "grey") + "' height='22' text='" +
                    xmlEscape(name) + "' textColor='white' info='' colorSwatch='" + spotLibrarySwatch(colour) +
                    "' swatchWidth='50'/>";
            ++row;
        }
    xmlFreeDoc(doc);
    return rows + "</root>";
}

// ---- the names sent to the page ----

std::string spotNamesPayload(const std::vector<std::string>& names, const std::string& order,
                             const std::function<bool(int32_t position)>& isDummy)
{
    // The letter at a position tells where that position's name goes: 'a' is first, 'b' second.
    // With names X, Y, Z and the order "cab", 'a' is found at 1, 'b' at 2 and 'c' at 0, so the
    // payload lists Y, Z, X. An empty order becomes "abc" and keeps the names as they are.
    std::string letters = order;
    if (letters.empty())
        for (size_t i = 0; i < names.size(); ++i)
            letters += static_cast<char>('a' + i);
    std::string payload = "<root>";
    for (size_t c = 0; c < names.size(); ++c) {
        const char letter = static_cast<char>('a' + c);
        const size_t p = letters.find(letter);
        // A letter missing from the order, or standing past the last name, sends nothing. The
        // dummy test takes the position in `names`, not the place in the output, and is left out
        // when no function was given.
        if (p == std::string::npos || p >= names.size() || (isDummy && isDummy(static_cast<int32_t>(p))))
            continue;
        payload += "<channel name64='" + Base64::encode(names[p]) + "' spotOpacity='1'/>";
    }
    return payload + "</root>";
}

// ---- the floating colour ----

qorFloatingPantoneListItem::qorFloatingPantoneListItem(std::shared_ptr<qorLayerMaster> master,
                                                       std::shared_ptr<qorUIObject> parent)
    : qorFloatingCopy(std::move(master), std::move(parent))
{
    // Painted as a box of its own, not as a row of a list.
    mShowInfo = true;
}

qorFloatingPantoneListItem::~qorFloatingPantoneListItem() = default;

std::shared_ptr<qorUIObject> createFloatingPantoneListItemObject(std::shared_ptr<qorLayerMaster> master,
                                                                 std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<qorFloatingPantoneListItem>(std::move(master), std::move(parent));
}

// The name and its library are joined by '*' and sent in Base64, so a comma or parenthesis in a
// name cannot break the action's argument list. Without a swatch the colour sent is 0,0,0; the
// alpha is not sent.
std::string qorFloatingPantoneListItem::dropAction(int32_t channelIndex)
{
    const std::string name = mTextField ? mTextField->text() : std::string();
    const qorVector4 c = mColorSwatch ? mColorSwatch->mColor : qorVector4{0, 0, 0, 1};
    return "validateFloatingColor(" + std::to_string(channelIndex) + "," + Base64::encode(name + "*" + mLibraryOrigin) +
           "," + floatText(c.x) + "," + floatText(c.y) + "," + floatText(c.z) + ")";
}

void qorFloatingPantoneListItem::setEndMoving()
{
    qorUIObjectRect::setEndMoving();
    // The nearStart test applies only to a colour not dragged from the list; a drag from the list
    // goes straight on to look for a row.
    if (!mFromList && nearStart(20))
        return;
    auto row = getChannelBeneath();
    auto master = layerMaster();
    // The action is queued, not run within the mouse handling. With no spot row beneath, nothing
    // is queued.
    if (row && master)
        master->addDelayedAction(dropAction(row->mIndex));
}

// Finds the spot row under the centre of the floating box, not under the mouse. It gives null when
// the panel, the image or a matching row is missing.
std::shared_ptr<qorChannelItem> qorFloatingPantoneListItem::getChannelBeneath()
{
    auto panel = std::dynamic_pointer_cast<qorPanel>(mPanel.lock());
    auto master = layerMaster();
    auto viewer = master ? master->KXGetViewer() : nullptr;
    auto img = viewer ? viewer->selectedImg() : nullptr;
    if (!panel || !img)
        return nullptr;
    const qorRect box = getRect(false);
    const float cx = static_cast<float>((box.left + box.right) / 2);
    const float cy = static_cast<float>((box.top + box.bottom) / 2);
    for (int32_t i = 0;; ++i) {
        // Dummies are skipped before the row is looked up, because a dummy without a row would end
        // the search early. The loop has no upper bound: it stops at a hit or at the first other
        // index without a row, so isDummyChannel() must give false past the last channel.
        if (img->isDummyChannel(i))
            continue;
        auto row = panel->getChannelItemByIndex(i);
        if (!row)
            return nullptr;
        if (!row->mIsSpot)
            continue;
        const qorRect r = row->getRect(false);
        // The left and top edges belong to the row and the right and bottom edges do not, so a
        // point on the border of two adjoining rows matches one of them.
        if (r.left <= cx && cx < r.right && r.top <= cy && cy < r.bottom)
            return row;
    }
}

void qorFloatingPantoneListItem::dropped()
{
    auto layer = masterUILayer(*this);
    if (layer)
        if (auto topLevel = layer->findUIGroup("topLevel")) {
            // This reference keeps the object alive after the group lets go of it, so that term()
            // still runs on a living object.
            auto me = std::static_pointer_cast<qorUIObject>(shared_from_this());
            topLevel->removeObject(me);
            term();
        }
}

void qorFloatingPantoneListItem::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    // A row keeps the one picture of its description as its own image, not among the
    // box's pictures: that picture is the "forbid" sign.
    std::shared_ptr<qorUIImage> forbid = mImage && mImage->mId == "forbid" ? mImage : findImage("forbid");
    // Looked up anew at each paint, so the sign goes away while the box is over a spot channel's
    // row and returns when it leaves.
    if (forbid)
        forbid->setVisible(getChannelBeneath() == nullptr);
    setOpacity(80);
    qorUIObjectRect::onPaintOpenGLContext();
    paintFrame();
}

void onDragPantoneItemCallback(std::shared_ptr<qorUIGroup> group, std::shared_ptr<qorUIObjectListItem> row,
                               qorTransformVector point)
{
    if (!group || !row)
        return;
    auto master = row->layerMaster();
    auto layer = master ? master->findUIObjects() : nullptr;
    if (!layer)
        return;
    const qorRect r = row->getRect(false);
    auto parent = row->mParent.lock();
    qorRect p = parent ? parent->getRect(false) : qorRect{0, 0, 0, 0};
    // The rectangles are measured after scaling, so lengths are scaled back before they go into
    // the description. Positions are taken relative to the row's parent: a row at 120 in a parent
    // at 100 gives 20 before that step.
    const auto length = [](double v) { return static_cast<int32_t>(uiScaler::reverseScaleValue(v)); };
    const std::string swatch = row->mColorSwatch ? uiColor::makeColorString(row->mColorSwatch->mColor) : "black";
    const std::string background = uiColor::makeColorString(row->mColor);
    const std::string text = row->mTextField ? uiColor::makeColorString(row->mTextField->mColor) : "white";
    // The fallback of 50 is the swatchWidth that spotLibraryRows() writes, already unscaled, so it
    // does not pass through length().
    const int32_t swatchWidth =
        row->mColorSwatch ? length(row->mColorSwatch->getRect().right - row->mColorSwatch->getRect().left) : 50;
    const std::string description = qorViewer::makeFloatingPantoneListItemObjectXML(
        row->getText(), row->getInfo(), swatch, background, text, swatchWidth, "moving color", length(r.left - p.left),
        length(r.top - p.top), length(r.right - r.left), length(r.bottom - r.top));
    auto object = layer->createUIObjectFromXml("floatingPantoneListItem", "floatingColor", description, nullptr, false);
    if (auto topLevel = layer->findUIGroup("topLevel"); topLevel && object)
        topLevel->addObjectRef(object, layer, -1);
    auto floating = std::dynamic_pointer_cast<qorFloatingPantoneListItem>(object);
    if (!floating)
        return;
    // getChannelBeneath() needs this link; without it no row is found and nothing can be dropped.
    floating->mPanel = group;
    floating->mFromList = false;
    // The box is placed against the same parent rectangle its description was made relative to, so
    // it starts right over the row, and this is done before the move begins.
    floating->updateBox(p, false);
    floating->mRowIndex = row->mIndex;
    // Set before the move starts, so that setEndMoving() treats this as a drag from the list.
    floating->mFromList = true;
    const qorViewPoint at = viewPointOf(point);
    floating->setStartMoving(static_cast<int>(at.x), static_cast<int>(at.y));
    // The library chosen in the picker travels with the colour, and dropAction() sends it after
    // the name.
    if (auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject("pantoneLibsCombo")))
        floating->mLibraryOrigin = combo->getLabel(true);
}
