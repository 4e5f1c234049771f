// The UI descriptions of the proof's thumbnails: the tile of a proof image or of a folder
// in the thumbnail bar, the floating thumbnail that follows a drag, and an image
// thumbnail sticker.
#pragma once

#include "qor_overdraw/uiBuilder.h"

#include <cstdint>
#include <string>

// The picture of an image folder, "icon.jpg" in it. Image addresses name their folder with
// a closing "/": the picture's address keeps one separator, or it would have no place in
// the download cache and never be fetched.
std::string folderIconAddress(const std::string& folder);

// The floating thumbnail of the picture at `url` (draggable, with a shadow).
std::string buildFloatingThumbObject(uiBuilder& builder, const std::string& url, int32_t x, int32_t y, int32_t width,
                                     int32_t height);
std::string buildFloatingThumbObjectW(uiBuilder& builder, const std::string& url, int32_t x, int32_t y, int32_t width,
                                      int32_t height);
// The tile of a proof image: its icon "<url>/icon.jpg" carrying the file's ids, its
// fitted name (the full name as the tooltip when it was shortened) and revision, or
// "CLONE" for a clone.
std::string buildThumbObject(uiBuilder& builder, const std::string& url, const std::string& name,
                             const std::string& revision, int32_t x, int32_t y, int32_t width, int32_t height,
                             int32_t fileId, int32_t pageNumber, int32_t proofImageId, int32_t folderId, bool visible,
                             const std::string& openIcon, const std::string& closeIcon, const std::string& onClick,
                             const std::string& unusedText, bool clone);
std::string buildThumbObjectW(uiBuilder& builder, const std::string& url, const std::string& name,
                              const std::string& revision, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t fileId, int32_t pageNumber, int32_t proofImageId, int32_t folderId, bool visible,
                              const std::string& openIcon, const std::string& closeIcon, const std::string& onClick,
                              const std::string& unusedText, bool clone);
// The tile of a folder (or of the way home): its icon, name and number of items.
std::string buildFolderThumbObject(uiBuilder& builder, const std::string& url, const std::string& name, int32_t x,
                                   int32_t y, int32_t width, int32_t height, int32_t folderId,
                                   const std::string& unusedText, int32_t count, bool visible, bool home,
                                   const std::string& onClick);
std::string buildFolderThumbObjectW(uiBuilder& builder, const std::string& url, const std::string& name, int32_t x,
                                    int32_t y, int32_t width, int32_t height, int32_t folderId,
                                    const std::string& unusedText, int32_t count, bool visible, bool home,
                                    const std::string& onClick);
// Adds a draggable sticker showing `image` to the builder's entries.
void addImageThumbnail(uiBuilder& builder, const std::string& id, const std::string& image, const std::string& x,
                       const std::string& y, int32_t width, int32_t height, int32_t cornerSize,
                       const std::string& color, const std::string& unusedText, bool draggable);
