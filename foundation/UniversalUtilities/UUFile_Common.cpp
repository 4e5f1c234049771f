// Portable part of the UU file object: paths, file types, whole-file reading, copying,
// the line reader, and the stubs of the platform primitives.
#include "foundation/UniversalUtilities/UUFile_Common.h"

#include "foundation/utils.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Anything at the path, file, folder or dangling link, makes a name taken.
bool somethingExistsAt(const char* path)
{
    struct stat st;
    // lstat examines a link itself; stat would follow it and fail when the target is gone, making
    // a taken name look free.
    return lstat(path, &st) == 0;
}

// Candidates tried by mMakeUniqueFullPath before it gives up.
constexpr long kMaxUniqueTries = 1000000;

} // namespace

UUFile_Common::UUFile_Common() { UUFile_Common::mResetOwnLevel(); }

UUFile_Common::~UUFile_Common() = default;

// Shared by the constructor and mInit. It clears mOpen without closing anything, so a derived
// class that holds a descriptor has to close it first, as UUFile::mInit does.
void UUFile_Common::mResetOwnLevel()
{
    mOpen = 0;
    mSeparator = '/';
    mPath[0] = mFolder[0] = mName[0] = '\0';
    mTwoForm = 0;
    std::memset(&mForms, 0, sizeof mForms);
    mSetClassName("UUFile_Common");
}

// Level 0 initialises the base classes too; another level resets just this class's own fields.
// UUFile's constructor passes its own mInit a 1 because the base constructors have already run.
long UUFile_Common::mInit(short level)
{
    long result = 0;
    if (level == 0)
        result = UUBase::mInit(0);
    mResetOwnLevel();
    return result;
}

long UUFile_Common::mDispose(short level)
{
    if (level == 0)
        UUBase::mDispose(0);
    return 0;
}

// Accepts the separators of several platforms whatever mSeparator is, so a ':' or a backslash
// inside a POSIX file name also splits it.
bool UUFile_Common::mIsSeparator(char c) const
{
    return c == '/' || c == ':' || c == '\\' || c == static_cast<char>(mSeparator);
}

// ---- paths

long UUFile_Common::mGetExtension(const char* path, char* ext)
{
    if (!ext)
        return 0;
    ext[0] = '\0';
    if (!path)
        return 0;
    // The last dot after the last separator counts: "/a/x.tar.gz" gives ".gz", while "/a.b/c"
    // gives "" because the '/' cancels the dot before it.
    const char* dot = nullptr;
    for (const char* p = path; *p; ++p) {
        if (*p == '.')
            dot = p;
        else if (mIsSeparator(*p))
            dot = nullptr;
    }
    // The dot is part of the result. The copy has no bound, so ext must have room for the longest
    // possible extension; callers in this class pass kUTPathSize bytes.
    if (dot)
        std::strcpy(ext, dot);
    return 0;
}

long UUFile_Common::mStripExtension(char* path)
{
    // Finds the same dot as mGetExtension, so the stripped text followed by the extension is the
    // original again. mMakeUniqueFullPath relies on this to put a number between the two.
    auto strip = [this](char* p) {
        char* dot = nullptr;
        for (char* q = p; *q; ++q) {
            if (*q == '.')
                dot = q;
            else if (mIsSeparator(*q))
                dot = nullptr;
        }
        if (dot)
            *dot = '\0';
    };
    if (path) {
        strip(path);
        return 0;
    }
    // Without a path the object's own names are stripped. mPath and the paths in mForms keep the
    // extension, so they still lead to the same file.
    strip(mName);
    if (mTwoForm) {
        strip(mForms.name[0]);
        strip(mForms.name[1]);
    }
    return 0;
}

long UUFile_Common::mSplitPath(const char* path, char* folder, char* name)
{
    // The outputs are emptied before path is read, so neither of them may be the buffer that holds
    // path.
    if (folder)
        folder[0] = '\0';
    if (name)
        name[0] = '\0';
    if (!path)
        return 0;
    // Paths are at most kUTPathMax characters; the folder and the name are bounded by the
    // sizes of their buffers.
    size_t len = strnlen(path, kUTPathMax);
    // A found separator has an index below len, so len itself can mean that there is none.
    size_t sep = len;
    // Testing before decrementing lets the unsigned index reach 0 without wrapping, and an empty
    // path skips the loop.
    for (size_t i = len; i-- > 0;) {
        if (mIsSeparator(path[i])) {
            sep = i;
            break;
        }
    }
    // Without a separator the text goes to both outputs: "b.txt" gives folder "b.txt" and name
    // "b.txt".
    if (sep == len) {
        if (folder)
            copyBounded(folder, path, len);
        if (name)
            copyBounded(name, path, len < kUTNameSize - 1 ? len : kUTNameSize - 1);
        return 0;
    }
    // The folder keeps its separator: "/a/b.txt" gives "/a/" and "b.txt", and "/a/b/" gives
    // "/a/b/" with an empty name.
    if (folder)
        copyBounded(folder, path, sep + 1);
    if (name) {
        size_t n = len - sep - 1;
        copyBounded(name, path + sep + 1, n < kUTNameSize - 1 ? n : kUTNameSize - 1);
    }
    return 0;
}

long UUFile_Common::mMakeFullPath(const char* folder, const char* name, char* path)
{
    if (!path)
        return 0;
    if (!folder)
        folder = "";
    char sep = static_cast<char>(mSeparator);
    // The new separator follows the style of the folder, with '/' before ':' before the backslash:
    // "vol:dir" and "f" give "vol:dir:f". mSeparator is used when the folder contains none of
    // them.
    if (std::strchr(folder, '/'))
        sep = '/';
    else if (std::strchr(folder, ':'))
        sep = ':';
    else if (std::strchr(folder, '\\'))
        sep = '\\';

    size_t folderLen = std::strlen(folder);
    // A folder that already ends in a separator gets no second one. An empty folder does not count
    // as ending in one, so with '/' as mSeparator, "" and "b" give "/b".
    bool endsWithSeparator = folderLen > 0 && (folder[folderLen - 1] == sep || folder[folderLen - 1] == '/' ||
                                               folder[folderLen - 1] == ':' || folder[folderLen - 1] == '\\');
    size_t sepLen = endsWithSeparator ? 0 : 1;
    size_t nameLen = name ? std::strlen(name) : 0;
    // A path that would not fit is refused rather than cut, so that no operation ends up
    // on a different file.
    if (folderLen + sepLen + nameLen > static_cast<size_t>(kUTPathMax)) {
        // The empty path is the dependable sign of refusal. Callers test path[0] because mError
        // can answer 0 for an error it lets pass.
        path[0] = '\0';
        mDebugMessagef("path too long: %.200s...", folder);
        return mError(kUUERR_bufferTooSmall);
    }
    // Built aside, so path may be the same buffer as folder or name.
    char result[kUTPathSize];
    std::memcpy(result, folder, folderLen);
    if (sepLen)
        result[folderLen] = sep;
    if (nameLen)
        std::memcpy(result + folderLen + sepLen, name, nameLen);
    result[folderLen + sepLen + nameLen] = '\0';
    std::memcpy(path, result, folderLen + sepLen + nameLen + 1);
    return 0;
}

long UUFile_Common::mMakeUniqueFullPath(const char* folder, const char* name, char* path)
{
    if (!path)
        return 0;
    // This writes path while folder and name are needed again for the numbered candidates, so path
    // must not share a buffer with either.
    long result = mMakeFullPath(folder, name, path);
    if (!path[0] || !somethingExistsAt(path))
        return result;

    char ext[kUTPathSize];
    char base[kUTPathSize];
    mGetExtension(name, ext);
    copyBounded(base, name, kUTPathMax);
    mStripExtension(base);
    for (long number = 1; number <= kMaxUniqueTries; ++number) {
        char candidate[kUTPathSize];
        // With "photo.jpg" taken, the tries are "photo 1.jpg", "photo 2.jpg" and so on.
        int n = std::snprintf(candidate, sizeof candidate, "%s %ld%s", base, number, ext);
        // n leaves out the terminator, so a candidate of kUTNameSize characters is already too
        // long for a name buffer. Higher numbers are no shorter, so the search ends here.
        if (n < 0 || n >= kUTNameSize)
            break;
        if (mMakeFullPath(folder, candidate, path) != 0 || !path[0])
            break;
        if (!somethingExistsAt(path))
            return 0;
    }
    // path still holds the last candidate, which may be taken; it is emptied so that no caller
    // uses it.
    path[0] = '\0';
    mDebugMessagef("no free name for %.255s", name ? name : "");
    return mError(kUUERR_duplicateName);
}

long UUFile_Common::mFixPath(char* path, size_t pathSize)
{
    if (!path || std::strchr(path, ':'))
        return 0;
    // The backslash is escaped as well, so a second call on the same text escapes it again. A path
    // should go through here once.
    auto needsEscape = [](char c) { return c == ' ' || c == '"' || c == '\'' || c == '(' || c == ')' || c == '\\'; };
    size_t len = std::strlen(path);
    size_t extra = 0;
    for (size_t i = 0; i < len; ++i)
        if (needsEscape(path[i]))
            ++extra;
    if (extra == 0)
        return 0;
    // The extra 1 is for the terminator. On refusal path is left unchanged.
    if (len + extra + 1 > pathSize) {
        mDebugMessagef("path too long to escape: %.200s...", path);
        return kUUERR_bufferTooSmall;
    }
    // Filled from the end so the text is moved in place.
    size_t out = len + extra;
    path[out] = '\0';
    // The write position never falls below the read position, so no unread character is
    // overwritten. For "a b", len is 3 and extra is 1: 'b' goes to index 3, the space to 2, the
    // backslash to 1, and 'a' stays at 0.
    for (size_t i = len; i-- > 0;) {
        path[--out] = path[i];
        if (needsEscape(path[i]))
            path[--out] = '\\';
    }
    return 0;
}

long UUFile_Common::mPathToURL(const char* path, char* url)
{
    if (!url)
        return 0;
    url[0] = '\0';
    if (!path)
        return 0;
    static const char kEscaped[] = "$&+,:;=?@\"<>#%{}|\\^~[]`";
    static const char kHex[] = "0123456789ABCDEF";
    char* out = url;
    // Read as unsigned, since bytes of non-ASCII text could otherwise be negative and index
    // outside kHex.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
        // An escaped byte takes three characters, so url needs up to three times the length of
        // path plus one. '/' is kept: "/a b" becomes "/a%20b". A '%' is escaped too, so an already
        // encoded path would be encoded twice.
        if (*p < 33 || *p > 126 || std::strchr(kEscaped, *p)) {
            *out++ = '%';
            *out++ = kHex[*p >> 4];
            *out++ = kHex[*p & 15];
        } else {
            *out++ = static_cast<char>(*p);
        }
    }
    *out = '\0';
    return 0;
}

// ---- binding

long UUFile_Common::mUse(const char* path)
{
    // Binding changes names only. mOpen is not touched, so a file that is open stays open under
    // the new path.
    mTwoForm = 0;
    std::memset(&mForms, 0, sizeof mForms);
    // strnlen stops after kUTPathSize bytes, so an overlong text is not scanned to its end.
    if (path && strnlen(path, kUTPathSize) > static_cast<size_t>(kUTPathMax)) {
        // A cut path would name another file: stay bound to nothing instead.
        mPath[0] = mFolder[0] = mName[0] = '\0';
        mDebugMessagef("path too long: %.200s...", path);
        return mError(kUUERR_invalidFileName);
    }
    copyBounded(mPath, path, kUTPathMax);
    mSplitPath(mPath, mFolder, mName);
    // Both forms get the single path, so code that reads either form finds the bound file even
    // when mTwoForm is 0.
    for (int form = 0; form < 2; ++form) {
        std::memcpy(mForms.path[form], mPath, sizeof mPath);
        mSplitPath(mPath, mForms.folder[form], mForms.name[form]);
    }
    return 0;
}

long UUFile_Common::mUse(const UTFilePath* path)
{
    if (!path)
        return mUse(static_cast<const char*>(nullptr));
    // Both forms are checked before either is stored, so a refusal leaves the object bound to
    // nothing and not to half of the pair.
    for (const char* p : {path->path, path->fsPath}) {
        if (strnlen(p, kUTPathSize) > static_cast<size_t>(kUTPathMax)) {
            mUse(static_cast<const char*>(nullptr));
            mDebugMessagef("path too long: %.200s...", p);
            return mError(kUUERR_invalidFileName);
        }
    }
    mTwoForm = 1;
    copyBounded(mForms.path[0], path->path, kUTPathMax);
    copyBounded(mForms.path[1], path->fsPath, kUTPathMax);
    for (int form = 0; form < 2; ++form)
        mSplitPath(mForms.path[form], mForms.folder[form], mForms.name[form]);
    // The second form is preferred as the plain path, but only when it has a name part; an empty
    // one, or one ending in a separator, falls back to the first.
    const char* plain = mForms.name[1][0] ? mForms.path[1] : mForms.path[0];
    std::memcpy(mPath, plain, kUTPathSize);
    mSplitPath(mPath, mFolder, mName);
    return 0;
}

long UUFile_Common::mUse(const char* folder, const char* name)
{
    char path[kUTPathSize];
    long result = mMakeFullPath(folder, name, path);
    if (!path[0]) {
        // Dropping the earlier binding keeps later calls from acting on the previous file.
        mUse("");
        return result;
    }
    return mUse(path);
}

short UUFile_Common::mExists(const char* path)
{
    // An empty path is answered at once, while a null path asks about the file the object is
    // already bound to.
    if (path && !path[0])
        return 0;
    if (path)
        mUse(path);
    // The question has side effects: an open file is closed and not reopened, and a path passed in
    // stays bound.
    if (mOpen)
        mClose();
    // Existing here means that it can be opened for reading. With UUFile, a folder or an
    // unreadable file therefore gives 0.
    if (mOpenR() != 0)
        return 0;
    mClose();
    return 1;
}

// ---- file types

namespace {

// The type of the open file; with none open, of the file at `path`, opened for it and closed
// again.
template <class Path>
short fileTypeAtPath(UUFile_Common& file, Path path)
{
    // With a file open, path is ignored and the binding stays. Otherwise the object remains bound
    // to path after the call.
    if (file.mIsOpen())
        return file.mDetermineFileType();
    file.mUse(path);
    if (file.mOpenR() != 0)
        return kUUFileType_unknown;
    const short type = file.mDetermineFileType();
    file.mClose();
    return type;
}

} // namespace

short UUFile_Common::mDetermineFileType(const char* path) { return fileTypeAtPath(*this, path); }

short UUFile_Common::mDetermineFileType(const UTFilePath* path) { return fileTypeAtPath(*this, path); }

short UUFile_Common::mDetermineFileType()
{
    if (!mOpen)
        return kUUFileType_unknown;
    long size = 0;
    mGetEOF(&size);
    // Ten bytes are what the furthest signature needs: offset 6 plus the 4 letters of "JFIF". A
    // failed mGetEOF ends here as well when it leaves size at 0.
    if (size < 10) {
        mError(kUUERR_notEnoughData);
        return kUUFileType_unknown;
    }
    unsigned char head[10] = {};
    // The signature is at the start, wherever the caller was reading. The earlier position is not
    // restored, so the caller must set it again before going on.
    long result = mSetPos(0);
    if (result == 0)
        result = mRead(head, sizeof head);
    if (result != 0 && mError(result) != 0)
        return kUUFileType_unknown;

    if (std::memcmp(head + 6, "JFIF", 4) == 0)
        return kUUFileType_JPEG;
    struct Magic {
        const char* bytes;
        short type;
    };
    static const Magic kMagic[] = {
        {"%PDF", kUUFileType_PDF}, {"*SIF", kUUFileType_SIF}, {"8BPS", kUUFileType_Photoshop}};
    for (const Magic& m : kMagic)
        if (std::memcmp(head, m.bytes, 4) == 0)
            return m.type;
    if ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'))
        return kUUFileType_TIFF;
    // Catches JPEG files without a JFIF header, such as those that begin with an Exif segment.
    if (head[0] == 0xFF && head[1] == 0xD8)
        return kUUFileType_JPEG;

    // No signature: the extension decides, compared whole and without regard to case.
    struct ByExtension {
        const char* ext;
        short type;
    };
    // PNG, EPS and PostScript have no signature test above, so these types are recognised by
    // extension alone.
    static const ByExtension kByExtension[] = {
        {".TIF", kUUFileType_TIFF}, {".TFF", kUUFileType_TIFF},      {".TIFF", kUUFileType_TIFF},
        {".JPG", kUUFileType_JPEG}, {".JPEG", kUUFileType_JPEG},     {".PDF", kUUFileType_PDF},
        {".EPS", kUUFileType_EPS},  {".PS", kUUFileType_PostScript}, {".PSD", kUUFileType_Photoshop},
        {".PNG", kUUFileType_PNG},  {".SIF", kUUFileType_SIF},       {".SIFF", kUUFileType_SIF},
    };
    char ext[kUTPathSize];
    mGetExtension(mPath, ext);
    // toupper is undefined for negative values, hence the cast for bytes above 127.
    for (char* p = ext; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    for (const ByExtension& e : kByExtension)
        if (std::strcmp(ext, e.ext) == 0)
            return e.type;
    return kUUFileType_unknown;
}

// ---- whole-file operations

long UUFile_Common::mReadIntoNewPointer(Ptr* block, long* size)
{
    // Cleared first, so that after an early failure the caller can still pass the block to
    // DisposePtr, as mReadLines does.
    if (block)
        *block = nullptr;
    if (size)
        *size = 0;
    if (!block || !size)
        return mError(kUUERR_nilPtr);

    // A file that was already open stays open and is read from its current position, not from the
    // start. mMoveToFolder closes its file beforehand for that reason.
    bool openedHere = false;
    if (!mOpen) {
        long result = mOpenR();
        if (result != 0) {
            mDebugMessagef("error opening file %s", mGetFSPath());
            if (mError(result) != 0)
                return result;
        } else {
            openedHere = true;
        }
    }
    long length = 0;
    long result = mGetEOF(&length);
    if (result != 0 && mError(result) != 0) {
        if (openedHere)
            mClose();
        return result;
    }
    if (length < 0)
        length = 0;
    // The four spare zero bytes terminate the data as text and make the request non-zero for an
    // empty file. They are not counted in size.
    Ptr data = NewPtrClear(length + 4);
    if (!data) {
        // No block, no size: nobody may take the data for read.
        result = mError(kUUERR_memFull);
        if (openedHere)
            mClose();
        return result;
    }
    // After a failed read the block is still handed over with the full length, so the caller must
    // check the result and owns the block either way.
    result = mRead(data, length);
    if (openedHere)
        mClose();
    *block = data;
    *size = length;
    return result;
}

long UUFile_Common::mCopyDataFromFile(UUFile_Common* source, long position, long length)
{
    if (!source)
        return mError(kUUERR_invalidObject);
    long result = source->mSetPos(position);
    if (result != 0 && mError(result) != 0)
        return result;
    if (length < 1) {
        result = source->mGetEOF(&length);
        if (result != 0 && mError(result) != 0)
            return result;
    }
    // An empty source is a success with nothing written.
    if (length < 1)
        return 0;

    // The whole length at once when it is small enough, else the largest chunk that can
    // be had: 256 MiB, then a half, a quarter and an eighth of it.
    long chunk = length;
    Ptr buffer = length <= kUUFileCopyChunk ? NewPtr(length) : nullptr;
    if (!buffer) {
        // Also serves a small file whose full-size block was refused: for 100 MiB the requests are
        // 100, 100, 64 and 32 MiB. chunk follows the size actually obtained, and the loop below
        // depends on that.
        for (long c = kUUFileCopyChunk; c >= kUUFileCopyChunk / 8 && !buffer; c /= 2) {
            chunk = c < length ? c : length;
            buffer = NewPtr(chunk);
        }
    }
    if (!buffer)
        return mError(kUUERR_memFull);

    result = 0;
    for (long done = 0; done < length;) {
        // The last piece is cut to what remains, because asking for more would make mRead report
        // the end of the file. 600 MiB in 256 MiB chunks goes as 256, 256 and 88.
        long n = length - done < chunk ? length - done : chunk;
        result = source->mRead(buffer, n);
        // Leaves by break, not return, so that the buffer is released below. Chunks already
        // written stay in the destination.
        if (result != 0 && mError(result) != 0)
            break;
        result = mWrite(buffer, n);
        if (result != 0 && mError(result) != 0)
            break;
        done += n;
    }
    DisposePtr(buffer);
    return result;
}

long UUFile_Common::mDisposeFileList(UTFile_list* list)
{
    if (!list)
        return 0;
    // A set owner means the entries block belongs to the list; otherwise it is just forgotten. The
    // fields are reset afterwards, so a second call frees nothing.
    if (list->owner && list->entries)
        DisposePtr(static_cast<Ptr>(list->entries));
    list->owner = nullptr;
    list->count = 0;
    list->entries = nullptr;
    return 0;
}

long UUFile_Common::mReadLines(long rowCount, char (*rows)[kUUFileLineSize], long* count)
{
    if (count)
        *count = 0;
    if (!rows || rowCount < 1)
        return 0;
    for (long i = 0; i < rowCount; ++i)
        rows[i][0] = '\0';

    Ptr data = nullptr;
    long size = 0;
    long result = mReadIntoNewPointer(&data, &size);
    if (result != 0 && mError(result) != 0) {
        DisposePtr(data);
        return result;
    }
    // Empty lines are skipped (a line end ends a row only when the row holds something),
    // so CR LF is one line end. A row that reaches 511 characters ends the reading
    // uncounted; so does a last line without a line end.
    long counted = 0;
    long used = 0;
    // With rows to spare, "ab", CR LF, CR LF, "cd" gives rows[0] "ab" and a count of 1; "cd" is
    // left in rows[1] but not counted.
    for (long i = 0; data && i < size && counted < rowCount; ++i) {
        char c = data[i];
        char* row = rows[counted];
        if (c == '\r' || c == '\n') {
            if (used > 0) {
                row[used] = '\0';
                ++counted;
                used = 0;
            }
            continue;
        }
        row[used++] = c;
        if (used >= kUUFileLineSize - 1)
            break;
    }
    // When all rows are filled, counted equals rowCount and rows[counted] would lie past the
    // array.
    if (counted < rowCount)
        rows[counted][used] = '\0';
    if (count)
        *count = counted;
    DisposePtr(data);
    return result;
}

long UUFile_Common::mMoveUniquelyToFolder(const char* folder)
{
    char target[kUTPathSize];
    // The result is not needed: an empty target skips the renaming, and mMoveToFolder builds the
    // same path and reports the failure itself.
    mMakeFullPath(folder, mGetFSName(), target);
    if (target[0] && somethingExistsAt(target)) {
        char unique[kUTPathSize];
        char newName[kUTNameSize];
        char ownFolder[kUTPathSize];
        mMakeUniqueFullPath(folder, mGetFSName(), unique);
        // mRename takes a bare name, so the folder part is dropped.
        mSplitPath(unique, nullptr, newName);
        if (!unique[0] || !newName[0])
            return kUUERR_duplicateName;
        // Moving without the new name would write over the file already there.
        long result = mRename(newName);
        // The renaming happens in the file's present folder, so it can fail there if the new name
        // is taken, even though it is free in the destination.
        if (result != 0)
            return result;
        // UUFile::mRename leaves the binding on the old name, so the object is bound to the
        // renamed file before the move. If the move then fails, the file keeps its new name in its
        // old folder.
        mSplitPath(mGetFSPath(), ownFolder, nullptr);
        mUse(ownFolder, newName);
    }
    return mMoveToFolder(folder);
}

// ---- platform primitives: not available at this level

long UUFile_Common::mCreate() { return mError(kUUERR_notImplemented); }
long UUFile_Common::mOpenR() { return mError(kUUERR_notImplemented); }
long UUFile_Common::mOpenRW() { return mError(kUUERR_notImplemented); }

long UUFile_Common::mClose()
{
    // Closing an object that is not open succeeds; mOpen is cleared in either case, so a repeated
    // call gives 0.
    bool wasOpen = mOpen != 0;
    mOpen = 0;
    return wasOpen ? mError(kUUERR_notImplemented) : 0;
}

long UUFile_Common::mDelete() { return mError(kUUERR_notImplemented); }
long UUFile_Common::mRename(const char*) { return mError(kUUERR_notImplemented); }
long UUFile_Common::mMoveToFolder(const char*) { return mError(kUUERR_notImplemented); }
long UUFile_Common::mMarkAsModified() { return mError(kUUERR_notImplemented); }
long UUFile_Common::mRead(void*, long) { return mError(kUUERR_notImplemented); }
long UUFile_Common::mWrite(const void*, long) { return mError(kUUERR_notImplemented); }
long UUFile_Common::mSetPos(long) { return mError(kUUERR_notImplemented); }
long UUFile_Common::mSetEOF(long) { return mError(kUUERR_notImplemented); }

long UUFile_Common::mGetEOF(long* size)
{
    if (size)
        *size = 0;
    return mError(kUUERR_notImplemented);
}

long UUFile_Common::mFlush() { return mError(kUUERR_notImplemented); }
long UUFile_Common::mSetFullAccessPermissions() { return mError(kUUERR_notImplemented); }
long UUFile_Common::mEmptyFolder() { return mError(kUUERR_notImplemented); }
long UUFile_Common::mEmptyFolder(const char*) { return mError(kUUERR_notImplemented); }
// Gives 0 without touching the list, so the caller must have set the count and entries beforehand.
long UUFile_Common::mListFiles(UTFile_list*, long) { return 0; }
long UUFile_Common::mCreateFolder() { return mError(kUUERR_notImplemented); }
short UUFile_Common::mFolderExists() { return 0; }
long UUFile_Common::mMakeAlias(const char*, short) { return mError(kUUERR_notImplemented); }
long UUFile_Common::mGetPathToDesktop(char*) { return mError(kUUERR_notImplemented); }

long UUFile_Common::mGetPathToColorSyncFolder(char* path)
{
    if (path)
        path[0] = '\0';
    return mError(kUUERR_notImplemented);
}

long UUFile_Common::mGetCreationAndModDate(UTDateTime* created, UTDateTime* modified)
{
    if (created)
        *created = UTDateTime{};
    if (modified)
        *modified = UTDateTime{};
    // Returned directly and not through mError, so asking for dates at this level raises no error
    // report.
    return kUUERR_notImplemented;
}

long UUFile_Common::mPickProfile(long, char*) { return kUUERR_notImplemented; }

long UUFile_Common::mGetPathToColorSyncUserProfilesFolder(char* path)
{
    if (path)
        path[0] = '\0';
    return mError(kUUERR_notImplemented);
}

long UUFile_Common::mGetPathToColorSyncSystemProfilesFolder(char* path)
{
    if (path)
        path[0] = '\0';
    return mError(kUUERR_notImplemented);
}
