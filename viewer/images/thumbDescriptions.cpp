// The thumbnails' descriptions, built with the toolkit's builder.
#include "viewer/core/thumbDescriptions.h"

#include "foundation/ApplicationServices.h"
#include "viewer/core/descriptionFields.h"

// Turns thumbnail data into XML descriptions for the toolkit: a floating picture, image tiles,
// folder tiles and a sticker. The first three are returned as strings for the caller to place,
// while the sticker is appended to the builder's own content. A description is made in a fixed
// order: fill the object record, open its XML, add the extra keys, close the box, append the child
// pictures and text fields, then finish the object. Image and folder tiles share the helpers for
// the record, the opening, the picture and the label, so a change there alters both kinds. No
// state is kept here; what persists lives in the builder passed in.
std::string folderIconAddress(const std::string& folder)
{
    // The empty test must come first, since back() on an empty string is undefined. "a/b" and
    // "a/b/" both give "a/b/icon.jpg"; an empty folder gives "/icon.jpg".
    return folder + (!folder.empty() && folder.back() == '/' ? "icon.jpg" : "/icon.jpg");
}

// Returns one draggable box with a single picture filling it. The same url is written twice: as a
// key of the object and as the picture's source.
std::string buildFloatingThumbObject(uiBuilder& builder, const std::string& url, int32_t x, int32_t y, int32_t width,
                                     int32_t height)
{
    uiObjectParams object;
    object.type = "floatingThumb";
    object.box.x = uiBuilder::int2String(x);
    object.box.y = uiBuilder::int2String(y);
    object.box.width = uiBuilder::int2String(width);
    object.box.height = uiBuilder::int2String(height);
    object.box.color = "rgba(0%,0%,0%,80%)";
    object.box.cornerSize = 0;
    object.box.shadow = true;
    object.box.draggable = true;
    // Passing false leaves the box open so that the url key can still be added to it; finishBox()
    // then closes it, and child elements may follow only after that.
    std::string s = builder.startObjectXml(object, false);
    uiBuilder::addString(s, "url", url);
    s += builder.finishBox();
    uiImageParams image;
    // The picture's position is relative to the box, which already carries x and y, so it starts
    // at 0,0.
    image.x = "0";
    image.y = "0";
    image.width = uiBuilder::int2String(width);
    image.height = uiBuilder::int2String(height);
    image.source = url;
    image.align = "center";
    image.margin = 2;
    image.preserveRatio = true;
    s += builder.buildImage(image);
    return s + builder.finishObjectXml();
}

// Forwards its arguments unchanged, so both names give the same description.
std::string buildFloatingThumbObjectW(uiBuilder& builder, const std::string& url, int32_t x, int32_t y, int32_t width,
                                      int32_t height)
{
    return buildFloatingThumbObject(builder, url, x, y, width, height);
}

namespace {

// Fills the part of the record that image and folder tiles have in common. Position and size
// become strings here, while the callers keep the integers to lay out the picture and labels.
uiObjectParams thumbRecord(int32_t x, int32_t y, int32_t width, int32_t height, bool visible)
{
    uiObjectParams object;
    object.type = "thumb";
    object.box.x = uiBuilder::int2String(x);
    object.box.y = uiBuilder::int2String(y);
    object.box.width = uiBuilder::int2String(width);
    object.box.height = uiBuilder::int2String(height);
    object.box.color = object.box.borderColor = "rgba(10%,10%,10%,80%)";
    object.box.cornerSize = 0;
    object.box.shadow = false;
    object.box.visible = visible;
    object.box.align = "absolute";
    return object;
}

// A tile's two text lines (name, then revision or item count) under its picture. The
// toolkit draws an 11-point line from 7 to 21 pixels below its field's top, so the lines
// stand 15 pixels apart and the second ends inside the tile, above the strip's scroll bar.
constexpr int32_t kFirstLineFromBottom = 38;
// In a tile 120 pixels high the lines' fields start at 82 and 97, and the second line's text
// reaches down to 118.
constexpr int32_t kSecondLineFromBottom = 23;
// The picture keeps clear of the first line.
constexpr int32_t kPictureClearance = 38;

// Makes one centred line across the tile's whole width, y being counted from the tile's top. Its
// font size of 11 must match the size given to formatStringLength by the callers, or names would
// be shortened for the wrong text width.
uiTextFieldParams thumbLabel(const char* id, int32_t y, const char* color, const std::string& text,
                             const std::string& tooltip)
{
    uiTextFieldParams label =
        placedTextField(id, "0", uiBuilder::int2String(y), "100%", "15", "center", color, 11, text);
    label.tooltip = tooltip;
    return label;
}

// The tile's record opened with the name under its key and the address, and the
// highlights of a pointer over it and of a press.
std::string startTile(uiBuilder& builder, uiObjectParams& object, const char* nameKey, const std::string& name,
                      const std::string& url)
{
    std::string s = builder.startObjectXml(object, false);
    uiBuilder::addString(s, nameKey, name);
    uiBuilder::addString(s, "url", url);
    uiBuilder::addString(s, "overHighlight", "rgba(30%,30%,30%,80%)");
    uiBuilder::addString(s, "clickHighlight", "rgba(10%,10%,10%,100%)");
    return s + builder.finishBox();
}

// The tile's picture, centred above its lines and clear of the tile's right edge; a click
// on it runs the tile's action.
uiClickImageParams tilePicture(int32_t width, int32_t height, const std::string& source, const std::string& onClick)
{
    // A 120 by 120 tile gets a picture of 90 by 82, ending exactly where the first line's field
    // begins. The tile must be wider than 30 and higher than 38 for these sizes to stay positive.
    uiClickImageParams icon = placedClickImage("0", "0", uiBuilder::int2String(width - 30),
                                               uiBuilder::int2String(height - kPictureClearance), source);
    icon.align = "center";
    icon.margin = 2;
    icon.preserveRatio = true;
    icon.transferAction = true;
    icon.onClick = onClick;
    return icon;
}

} // namespace

// Describes an image's tile. The url is the image's folder: the record keeps it as given, and the
// picture shown is the icon file inside it. The ids and the open and close icons travel as extra
// attributes of the clickable picture, not of the tile. The unnamed string is ignored.
std::string buildThumbObject(uiBuilder& builder, const std::string& url, const std::string& name,
                             const std::string& revision, int32_t x, int32_t y, int32_t width, int32_t height,
                             int32_t fileId, int32_t pageNumber, int32_t proofImageId, int32_t folderId, bool visible,
                             const std::string& openIcon, const std::string& closeIcon, const std::string& onClick,
                             const std::string&, bool clone)
{
    const std::string fitted = formatStringLength(11, name, nullptr, "...", width);
    // A shortened name is recognised by its changed length, and then the tooltip carries the full
    // one; a name that fits gets no tooltip.
    const std::string tooltip = fitted.size() != name.size() ? name : "";
    uiObjectParams object = thumbRecord(x, y, width, height, visible);
    // The record takes the full name, not the fitted one, so shortening affects the label alone.
    std::string s = startTile(builder, object, "imageName", name, url);
    uiClickImageParams icon = tilePicture(width, height, folderIconAddress(url), onClick);
    uiBuilder::addNumber(icon.extraAttributes, "fileID", static_cast<float>(fileId));
    uiBuilder::addNumber(icon.extraAttributes, "proofImageID", static_cast<float>(proofImageId));
    uiBuilder::addNumber(icon.extraAttributes, "pageNumber", static_cast<float>(pageNumber));
    uiBuilder::addNumber(icon.extraAttributes, "folderID", static_cast<float>(folderId));
    uiBuilder::addString(icon.extraAttributes, "fileOpenIcon", openIcon);
    uiBuilder::addString(icon.extraAttributes, "fileCloseIcon", closeIcon);
    // The extra attributes have to be complete by now, because the picture's text is produced
    // here.
    s += builder.buildClickImage(icon);

    // A clone shows the translated word in place of its name and has no revision line. Its tooltip
    // still gives the full name when that was too long for the tile.
    if (clone) {
        uiTextFieldParams label = thumbLabel("thumbName", height - kFirstLineFromBottom, "light gray",
                                             ApplicationServices::translate("CLONE"), tooltip);
        // Replaces the size of 11 set by thumbLabel, so it has to come before the field is built.
        label.fontSize = 16;
        s += builder.buildTextField(label);
    } else {
        uiTextFieldParams label = thumbLabel("thumbName", height - kFirstLineFromBottom, "white", fitted, tooltip);
        s += builder.buildTextField(label);
        uiTextFieldParams rev = thumbLabel("thumbRevision", height - kSecondLineFromBottom, "white", revision, "");
        s += builder.buildTextField(rev);
    }
    return s + builder.finishObjectXml();
}

std::string buildThumbObjectW(uiBuilder& builder, const std::string& url, const std::string& name,
                              const std::string& revision, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t fileId, int32_t pageNumber, int32_t proofImageId, int32_t folderId, bool visible,
                              const std::string& openIcon, const std::string& closeIcon, const std::string& onClick,
                              const std::string& unusedText, bool clone)
{
    return buildThumbObject(builder, url, name, revision, x, y, width, height, fileId, pageNumber, proofImageId,
                            folderId, visible, openIcon, closeIcon, onClick, unusedText, clone);
}

// Describes a folder's tile. Unlike an image's tile, its picture comes from fixed toolbar icons,
// and the url goes into the record alone. The unnamed string is ignored.
std::string buildFolderThumbObject(uiBuilder& builder, const std::string& url, const std::string& name, int32_t x,
                                   int32_t y, int32_t width, int32_t height, int32_t folderId, const std::string&,
                                   int32_t count, bool visible, bool home, const std::string& onClick)
{
    const std::string fitted = formatStringLength(11, name, nullptr, "...", width);
    const std::string tooltip = fitted.size() != name.size() ? name : "";
    uiObjectParams object = thumbRecord(x, y, width, height, visible);
    std::string s = startTile(builder, object, "folderName", name, url);
    uiClickImageParams icon =
        tilePicture(width, height, home ? "toolbar/folderHome.png" : "toolbar/folderUp.png", onClick);
    // The home folder keeps the same picture while pressed; other folders switch from the up to
    // the down icon.
    icon.down = home ? "toolbar/folderHome.png" : "toolbar/folderDown.png";
    uiBuilder::addNumber(icon.extraAttributes, "folderID", static_cast<float>(folderId));
    uiBuilder::addNumber(icon.extraAttributes, "filesCount", static_cast<float>(count));
    uiBuilder::addBoolean(icon.extraAttributes, "home", home);
    s += builder.buildClickImage(icon);

    uiTextFieldParams label = thumbLabel("folderName", height - kFirstLineFromBottom, "white", fitted, tooltip);
    s += builder.buildTextField(label);
    // The second line starts as a single space and stays so for the home folder, so every folder
    // tile has both text fields.
    uiTextFieldParams info = thumbLabel("folderInfo", height - kSecondLineFromBottom, "grey", " ", "");
    if (!home) {
        // A count of 1 takes the singular word, while 0 and 5 give "0 items" and "5 items", each
        // word being translated on its own.
        if (count == 1)
            info.text = "1 " + ApplicationServices::translate("item");
        else if (count == 0)
            info.text = "0 " + ApplicationServices::translate("items");
        else
            info.text = uiBuilder::int2String(count) + " " + ApplicationServices::translate("items");
    }
    s += builder.buildTextField(info);
    return s + builder.finishObjectXml();
}

std::string buildFolderThumbObjectW(uiBuilder& builder, const std::string& url, const std::string& name, int32_t x,
                                    int32_t y, int32_t width, int32_t height, int32_t folderId,
                                    const std::string& unusedText, int32_t count, bool visible, bool home,
                                    const std::string& onClick)
{
    return buildFolderThumbObject(builder, url, name, x, y, width, height, folderId, unusedText, count, visible, home,
                                  onClick);
}

// Adds a sticker straight to the builder and returns nothing. The x and y strings are passed on as
// they come, while width and height are numbers because the picture's size is computed from them.
void addImageThumbnail(uiBuilder& builder, const std::string& id, const std::string& image, const std::string& x,
                       const std::string& y, int32_t width, int32_t height, int32_t cornerSize,
                       const std::string& color, const std::string&, bool draggable)
{
    uiObjectParams object;
    object.type = "sticker";
    object.id = id;
    object.box.enabled = true;
    object.box.visible = true;
    object.box.positionCentered = true;
    object.box.mouseEventsOnInvisible = true;
    object.box.x = x;
    object.box.y = y;
    object.box.width = uiBuilder::int2String(width);
    object.box.height = uiBuilder::int2String(height);
    object.box.cornerSize = cornerSize;
    object.box.color = color;
    object.box.draggable = draggable;
    // This call and finishObject64() at the end bracket the sticker's content; the XML must be
    // appended to mContent between the two.
    builder.startObject64(object);
    // With true there are no further keys to add, so no finishBox() follows, unlike in the tiles.
    builder.mContent += builder.startObjectXml(object, true);
    uiImageParams picture;
    // The picture's id is derived from the sticker's: "logo" gives "logo_image". Distinct sticker
    // ids therefore keep the picture ids distinct too.
    picture.id = object.id + "_image";
    picture.x = "0";
    picture.y = "0";
    // The picture is 5 pixels smaller than the box each way: a sticker of 100 by 80 holds a
    // picture of 95 by 75.
    picture.width = uiBuilder::int2String(width - 5);
    picture.height = uiBuilder::int2String(height - 5);
    picture.source = image;
    picture.margin = 5;
    builder.mContent += builder.buildImage(picture);
    builder.mContent += builder.finishObjectXml();
    builder.finishObject64();
}
