// Portable part of the UU file object: binding to a path, path splitting and building,
// file-type detection, and the whole-file operations built on the platform primitives.
// The primitives themselves are stubs here; UUFile implements them.
#pragma once

#include "foundation/UniversalUtilities/UUBase.h"
#include "foundation/UniversalUtilities/UUTypes.h"
#include "platform/macmemory/MacMemory.h"

// Kinds of file that mDetermineFileType recognises.
enum UUFileType : short {
    kUUFileType_unknown = 0,
    kUUFileType_TIFF = 1,
    kUUFileType_JPEG = 2,
    kUUFileType_PDF = 3,
    kUUFileType_SIF = 4,
    kUUFileType_EPS = 5,
    kUUFileType_PostScript = 6,
    kUUFileType_Photoshop = 7,
    kUUFileType_PNG = 8,
};

// Width of one row of mReadLines; a row holds at most 511 characters.
constexpr int kUUFileLineSize = 512;
// Largest block mCopyDataFromFile moves at once.
constexpr long kUUFileCopyChunk = 268435456;

class UUFile_Common : public UUBase {
public:
    UUFile_Common();
    ~UUFile_Common() override;

    long mInit(short level) override;
    long mDispose(short level) override;

    // ---- paths and whole-file operations (this class only)
    // ext receives the text from the last '.' when it lies in the last component.
    virtual long mGetExtension(const char* path, char* ext);
    // Cuts path at such a '.'; null strips the bound name (and both forms' names).
    virtual long mStripExtension(char* path);
    virtual short mDetermineFileType(const char* path);
    virtual short mDetermineFileType(const UTFilePath* path);
    virtual short mDetermineFileType();
    // The whole file in a new zero-filled block of size + 4 bytes (NUL after the data);
    // release it with DisposePtr. Callers test the block and the size, not only the result.
    virtual long mReadIntoNewPointer(Ptr* block, long* size);
    // Writes length bytes of source from position into this open file; length < 1: all.
    virtual long mCopyDataFromFile(UUFile_Common* source, long position, long length);
    virtual long mUse(const char* path);
    virtual long mUse(const UTFilePath* path);
    virtual long mUse(const char* folder, const char* name);
    // 1 when the file can be opened for reading. "" gives 0 without rebinding.
    virtual short mExists(const char* path);
    // folder out holds kUTPathSize bytes, name out kUTNameSize; either may be null.
    virtual long mSplitPath(const char* path, char* folder, char* name);
    // path out holds kUTPathSize bytes; a result that would not fit leaves it empty.
    virtual long mMakeFullPath(const char* folder, const char* name, char* path);
    virtual long mMakeUniqueFullPath(const char* folder, const char* name, char* path);
    // Backslash before blanks, quotes, apostrophes, parentheses and backslashes, unless
    // the path holds ':'. A result that would not fit in pathSize leaves the path as it was
    // and returns kUUERR_bufferTooSmall.
    virtual long mFixPath(char* path, size_t pathSize = kUTPathSize);
    // url out must hold 3 * strlen(path) + 1 bytes.
    virtual long mPathToURL(const char* path, char* url);
    virtual long mDisposeFileList(UTFile_list* list);
    // The file's non-empty lines into up to rowCount rows of kUUFileLineSize characters.
    // count receives the rows ended by CR or LF; a last line without a line end is in the
    // rows but not counted; a line of 511 characters or more ends the reading uncounted.
    virtual long mReadLines(long rowCount, char (*rows)[kUUFileLineSize], long* count);
    virtual long mMoveUniquelyToFolder(const char* folder);

    // ---- platform primitives (stubs here)
    virtual long mCreate();
    virtual long mOpenR();
    virtual long mOpenRW();
    virtual long mClose();
    virtual long mDelete();
    virtual long mRename(const char* newName);
    virtual long mMoveToFolder(const char* folder);
    virtual long mMarkAsModified();
    virtual long mRead(void* data, long count);
    virtual long mWrite(const void* data, long count);
    virtual long mSetPos(long position);
    virtual long mSetEOF(long size);
    virtual long mGetEOF(long* size);
    virtual long mFlush();
    virtual long mSetFullAccessPermissions();
    virtual long mEmptyFolder();
    virtual long mEmptyFolder(const char* path);
    virtual long mListFiles(UTFile_list* list, long selector);
    virtual long mCreateFolder();
    virtual short mFolderExists();
    virtual long mMakeAlias(const char* path, short flag);
    virtual long mGetPathToDesktop(char* path);
    virtual long mGetPathToColorSyncFolder(char* path);
    virtual long mGetCreationAndModDate(UTDateTime* created, UTDateTime* modified);
    virtual long mPickProfile(long selector, char* path);
    virtual long mGetPathToColorSyncUserProfilesFolder(char* path);
    virtual long mGetPathToColorSyncSystemProfilesFolder(char* path);

    // ---- state
    const char* mGetPath() const { return mPath; }
    const char* mGetFolder() const { return mFolder; }
    const char* mGetName() const { return mName; }
    short mIsOpen() const { return mOpen; }
    short mIsTwoForm() const { return mTwoForm; }
    // The path the platform operations open: the second form when bound two ways.
    const char* mGetFSPath() const { return mTwoForm ? mForms.path[1] : mPath; }
    // The name the second form gives the file (the plain name when bound one way).
    const char* mGetFSName() const { return mForms.name[1]; }

protected:
    void mResetOwnLevel();
    bool mIsSeparator(char c) const;

    short mOpen;
    short mSeparator;
    char mPath[kUTPathSize];
    char mFolder[kUTPathSize];
    char mName[kUTNameSize];
    short mTwoForm;
    struct {
        char path[2][kUTPathSize];
        char folder[2][kUTPathSize];
        char name[2][kUTPathSize];
    } mForms;
};
