// The UU file object on POSIX files: open, read, write, rename, move, delete, folders
// and dates, with results in the library's file-system codes.
#pragma once

#include "foundation/UniversalUtilities/UUFile_Common.h"

// The library's code for an errno value (ENOENT -> -43, ENOSPC -> -34, ...); unknown
// values give -36 (I/O error), 0 gives 0.
long UUFile_CodeFromErrno(int err);

class UUFile : public UUFile_Common {
public:
    UUFile();
    ~UUFile() override;

    long mInit(short level) override;
    long mDispose(short level) override;

    // Creates an empty file when nothing exists at the path; an existing file is kept.
    long mCreate() override;
    long mOpenR() override;
    long mOpenRW() override;
    long mClose() override;
    // Deletes the file or empty folder; retries about one second while it is busy.
    long mDelete() override;
    // New bare name in the same folder; an existing file of that name is never replaced.
    long mRename(const char* newName) override;
    // Copies the data into the folder and deletes this file only after a verified copy.
    long mMoveToFolder(const char* folder) override;
    long mMarkAsModified() override;
    long mRead(void* data, long count) override;
    long mWrite(const void* data, long count) override;
    long mSetPos(long position) override;
    long mSetEOF(long size) override;
    long mGetEOF(long* size) override;
    long mFlush() override;
    long mSetFullAccessPermissions() override;
    long mEmptyFolder() override;
    long mEmptyFolder(const char* path) override;
    long mListFiles(UTFile_list* list, long selector) override;
    long mCreateFolder() override;
    short mFolderExists() override;
    long mMakeAlias(const char* path, short flag) override;
    // path out: kUTNameSize bytes; empty when there is no desktop folder or it does not fit.
    long mGetPathToDesktop(char* path) override;
    // The three profile-folder queries write at most 1,024 bytes; empty when not found.
    long mGetPathToColorSyncFolder(char* path) override;
    long mGetCreationAndModDate(UTDateTime* created, UTDateTime* modified) override;
    long mPickProfile(long selector, char* path) override;
    long mGetPathToColorSyncUserProfilesFolder(char* path) override;
    long mGetPathToColorSyncSystemProfilesFolder(char* path) override;

    // Output size of the profile-folder queries.
    static constexpr int kProfileFolderSize = 1024;

private:
    long mCloseFork();

    int mFork;      // descriptor of the open file, -1 when closed
    bool mWritable; // opened read-write
};
