// The generic plug-in object: owns or borrows the shared record, reads the manifest, sets
// the implementation side up through the entry routine and calls the host back.
#pragma once

#include <cstdint>

#include "foundation/Plugins/UTPlugin_data.h"
#include "foundation/UniversalUtilities/UUBase.h"

// Four-character kind codes; the host callback checks them before binding a plug-in.
constexpr uint32_t kUUPluginKind_Generic = 0x43484B2A;    // 'CHK*'
constexpr uint32_t kUUPluginKind_Instrument = 0x494E5354; // 'INST'
constexpr uint32_t kUUPluginKind_Monitor = 0x4D4E5452;    // 'MNTR'

// Size of the text mGetSelectorDescription writes.
constexpr int kUUPluginDescriptionSize = 256;

// The name of the manifest in a plug-in folder.
constexpr const char* kUUPluginManifestName = "Manifest.txt";

class UUPlugin;

class UUPlugin_Common : public UUBase {
public:
    UUPlugin_Common();
    ~UUPlugin_Common() override;

    long mInit(short level) override;
    long mDispose(short level) override;

    // The text of a library code (see UUError); 1 when it has one.
    virtual short mErrorString(long code, char* text);
    // Puts the error's text (its number when it has none) into the record's message block
    // and asks the host to show it; nothing for 0 and a cancel. Returns the code.
    virtual long mShowError(long code);
    virtual void mDontDisposeBundle();
    virtual long mUnload();
    virtual long mEnableDebug(long value);
    virtual long mSetCallback(UTPlugin_CallbackProc callback);
    virtual long mPlaySound(long sound);
    virtual long mPlaySoundFile(const char* path, short wait);
    // Sends the note to the host (callback selector 6).
    virtual long mPlayNote(double a, double b);
    // The plug-in folder, ending in "/"; at most 1023 characters.
    virtual long mSetPath(const char* folder);
    // Reads "Manifest.txt" of the plug-in folder into the record. kUUERR_invalid, not
    // filtered, when its "AppCodes" exclude appCode.
    virtual long mReadManifest(const char* appCode);
    // Sets the implementation side up (entry routine selector 0) and shares its record.
    // Fails, unfiltered, when the entry routine fails or makes no implementation side.
    virtual long mPreparePlugin();
    virtual long mInitFeatures();
    virtual long mPrepareInterface();
    // Run on the implementation-side object: takes over the host's record.
    virtual long mAdjustDataStorage(UTPlugin_data* hostRecord);
    virtual long mCallback(long selector);
    // A new object of this object's class; null here.
    virtual UUPlugin_Common* mNew();
    virtual long mMain(long selector);
    // text holds kUUPluginDescriptionSize bytes.
    virtual long mGetSelectorDescription(long selector, char* text);
    virtual long mDisableModalMessage(short flag);
    virtual long mDisableModelessMessage(short flag);

    // ---- state shared with the entry routine, the manager and the host callbacks
    UTPlugin_data* mGetRecord() const { return mRecord; }
    void* mGetKindRecord() const { return mKindRecord; }
    uint32_t mGetKindCode() const { return mKindCode; }
    long mGetPluginIndex() const { return mPluginIndex; }
    void mSetPluginIndex(long index) { mPluginIndex = index; }
    bool mIsImplementationSide() const { return mImplementationSide != 0; }
    void mSetImplementationSide() { mImplementationSide = 1; }
    // The host callback binds a built-in plug-in's entry routine here on load.
    UTPlugin_MainProc mGetEntryRoutine() const { return mEntryRoutine; }
    void mSetEntryRoutine(UTPlugin_MainProc routine) { mEntryRoutine = routine; }
    double mGetImplementationVersion() const { return mImplementationVersion; }

protected:
    void mResetOwnLevel();
    void mReleaseRecords();
    // Fills the record's message block with an error alert (title "Sorry, an error
    // occurred.", the text, one "OK" button) and asks the host to show it and wait.
    void mShowErrorAlert(const char* text);
    // The record of the plug-in's kind: freed unless borrowed from the host, and made
    // anew, cleared, at `size` bytes (returned).
    void mReleaseKindRecord();
    void* mAllocateKindRecord(int64_t size);
    // Joins a manifest value to the plug-in folder, as UUFile does.
    void mJoinToFolder(const char* value, char* path);

    int64_t mPluginIndex;
    double mImplementationVersion;
    int64_t mImplementationSide;
    UTPlugin_MainProc mEntryRoutine;
    double mFrameworkVersion;
    int64_t mRecordBorrowed;
    int64_t mRecordSize;
    UTPlugin_data* mRecord;
    double mInterfaceVersion;
    int64_t mKindRecordBorrowed;
    int64_t mKindRecordSize;
    void* mKindRecord;
    uint32_t mKindCode;
};
