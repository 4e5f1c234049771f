// The arguments a list row's description is written from, kept by a long list for the rows
// it has not built yet.
#pragma once

#include <cstdint>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// What a list row is built from: the arguments of its description. A long list keeps these
// for the rows nobody has looked at yet and builds each row when it is first shown or read.
struct qorListRowRecipe {
    std::string id, x, y, width, text, data, extra, color, textColor;
    int32_t height = 24;
    int32_t fontSize = 12;
    // Read as the row's own description (kept with the row), as a row of plain attributes
    // is; otherwise read once as an object tree, as a row given whole is.
    bool ownDescription = false;
    // Whether its text is drawn without a texture, as the builder was set when the row came.
    bool noTextures = false;
    // A separator row (built at once: it has no text, data or tag to wait with).
    bool separation = false;
    // The width of the list when it last placed the row (negative: never placed).
    double placedWidth = -1;
};

// The attributes of a plain "listItem" entry of a list's description, with the defaults a
// missing attribute takes.
struct qorListItemEntry {
    std::string text, data, image, colorSwatch, textColor = "white", width, id, parentBranch;
    int32_t fontSize = 12;
    // "height": the distance from one row to the next.
    int32_t pitch = 24;
    int32_t itemsHeight = 24;
    bool branch = false;
};

// What a list keeps of each of its rows when it builds row objects only for the rows on
// screen: the row's texts in one shared buffer, its text colour as an index into a few
// colours, and the flags the list changes (selection, a branch header's state).
struct qorListRecord {
    uint32_t at = 0; // the text, then the data, then the extra, in the shared buffer
    uint32_t textSize = 0;
    uint32_t dataSize = 0;
    uint32_t extraSize = 0;
    // The branch header the row belongs to (its position among the records); −1: none.
    int32_t parent = -1;
    uint8_t textColor = 0;
    bool branch = false;
    bool collapsed = false;
    bool selected = false;
};

class qorListRecords {
public:
    // Adds a row: its text, its data, the extra its description is given ("colorTag:NAME",
    // "swatchTag:COLOUR" or nothing) and its text colour ("" for white).
    qorListRecord& add(std::string_view text, std::string_view data, std::string_view extra = {},
                       std::string_view textColor = {})
    {
        qorListRecord& record = mRecords.emplace_back();
        record.at = static_cast<uint32_t>(mChars.size());
        record.textSize = static_cast<uint32_t>(text.size());
        record.dataSize = static_cast<uint32_t>(data.size());
        record.extraSize = static_cast<uint32_t>(extra.size());
        mChars.append(text).append(data).append(extra);
        if (!textColor.empty() && textColor != "white") {
            size_t colour = 1;
            while (colour < mTextColors.size() && mTextColors[colour] != textColor)
                ++colour;
            if (colour == mTextColors.size())
                mTextColors.emplace_back(textColor);
            record.textColor = static_cast<uint8_t>(std::min<size_t>(colour, 255));
        }
        return record;
    }
    // Room for that many rows and text bytes, so that the rows of a long list are not
    // moved (and held twice for a moment) as they come.
    void reserve(size_t rows, size_t chars)
    {
        mRecords.reserve(rows);
        mChars.reserve(chars);
    }
    size_t size() const { return mRecords.size(); }
    bool empty() const { return mRecords.empty(); }
    void clear()
    {
        mRecords.clear();
        mChars.clear();
        mTextColors.resize(1);
    }
    qorListRecord& operator[](size_t at) { return mRecords[at]; }
    const qorListRecord& operator[](size_t at) const { return mRecords[at]; }
    std::string_view text(size_t at) const { return {mChars.data() + mRecords[at].at, mRecords[at].textSize}; }
    std::string_view data(size_t at) const
    {
        const qorListRecord& r = mRecords[at];
        return {mChars.data() + r.at + r.textSize, r.dataSize};
    }
    std::string_view extra(size_t at) const
    {
        const qorListRecord& r = mRecords[at];
        return {mChars.data() + r.at + r.textSize + r.dataSize, r.extraSize};
    }
    const std::string& textColor(size_t at) const { return mTextColors[mRecords[at].textColor]; }
    // The tag a row's extra gives it ("" for none), as a row built from it carries.
    std::string colorTag(size_t at) const
    {
        const std::string_view e = extra(at);
        return e.starts_with("colorTag:") ? std::string(e.substr(9)) : std::string();
    }

private:
    std::vector<qorListRecord> mRecords;
    std::string mChars;
    std::vector<std::string> mTextColors{"white"};
};
