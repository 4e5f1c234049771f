// The library's result codes (kUUERR_, 7000 to 7098) and the operating-system codes
// that its file operations return.
#pragma once

// One entry per listed code: name and value. The text of a code is its name.
// clang-format off
#define UU_ERROR_CODE_LIST(X) \
    X(kUUERR_notImplemented, 7001) \
    X(kUUERR_unknown, 7002) \
    X(kUUERR_memFull, 7003) \
    X(kUUERR_nilPtr, 7004) \
    X(kUUERR_invalidObject, 7005) \
    X(kUUERR_userCanceled, 7006) \
    X(kUUERR_fileNotOpen, 7007) \
    X(kUUERR_invalidColorWorld, 7008) \
    X(kUUERR_invalidProfile, 7009) \
    X(kUUERR_listFull, 7010) \
    X(kUUERR_doubleTooBigForShort, 7011) \
    X(kUUERR_tooManyChannels, 7012) \
    X(kUUERR_notEnoughData, 7013) \
    X(kUUERR_invalidFileName, 7014) \
    X(kUUERR_notFound, 7015) \
    X(kUUERR_tableDefNotFound, 7016) \
    X(kUUERR_fieldMisaligned, 7017) \
    X(kUUERR_wrongFieldOrder, 7018) \
    X(kUUERR_recordAndStructureSizeMismatch, 7019) \
    X(kUUERR_missingHeader, 7020) \
    X(kUUERR_wrongSize, 7021) \
    X(kUUERR_invalidIndex, 7022) \
    X(kUUERR_invalidTable, 7023) \
    X(kUUERR_invalidID, 7024) \
    X(kUUERR_invalidField, 7025) \
    X(kUUERR_invalidDataType, 7026) \
    X(kUUERR_sizeMismatch, 7027) \
    X(kUUERR_invalidLayer, 7028) \
    X(kUUERR_noRawLayer, 7029) \
    X(kUUERR_noComLayer, 7030) \
    X(kUUERR_sqlQuery, 7031) \
    X(kUUERR_sqlRealQuery, 7032) \
    X(kUUERR_imageNotOpen, 7033) \
    X(kUUERR_yes, 7034) \
    X(kUUERR_notLoaded, 7035) \
    X(kUUERR_invalidRect, 7036) \
    X(kUUERR_invalidCanvas, 7037) \
    X(kUUERR_stackOverflow, 7038) \
    X(kUUERR_stackUnderflow, 7039) \
    X(kUUERR_invalidFormat, 7040) \
    X(kUUERR_invalidColorSpace, 7041) \
    X(kUUERR_invalidName, 7042) \
    X(kUUERR_duplicateName, 7043) \
    X(kUUERR_duplicateID, 7044) \
    X(kUUERR_invalidDrawShape, 7045) \
    X(kUUERR_recordNotFound, 7046) \
    X(kUUERR_invalidDisplay, 7047) \
    X(kUUERR_couldntCreateFolder, 7048) \
    X(kUUERR_invalidDataFormat, 7049) \
    X(kUUERR_invalid, 7050) \
    X(kUUERR_bufferTooSmall, 7051) \
    X(kUUERR_invalidParams, 7052) \
    X(kUUERR_invalidMagicNo, 7053) \
    X(kUUERR_invalidVersion, 7054) \
    X(kUUERR_compressionFailed, 7055) \
    X(kUUERR_noSWOPDisplays, 7056) \
    X(kUUERR_noColorCriticalDisplays, 7057) \
    X(kUUERR_invalidIntent, 7058) \
    X(kUUERR_proofImageIDNotFound, 7059) \
    X(kUUERR_noCurrentProof, 7060) \
    X(kUUERR_imageIDNotFound, 7061) \
    X(kUUERR_invalidProofImageIndex, 7062) \
    X(kUUERR_unsupportedVersion, 7063) \
    X(kUUERR_bpsMismatch, 7064) \
    X(kUUERR_sppMismatch, 7065) \
    X(kUUERR_openFailedClientNotAlive, 7066) \
    X(kUUERR_openFailedTimeOut, 7067) \
    X(kUUERR_openFailedException, 7068) \
    X(kUUERR_initRegionException, 7069) \
    X(kUUERR_initRegionError, 7070) \
    X(kUUERR_RIPError, 7072) \
    X(kUUERR_RIPtimeLimitExpired, 7073) \
    X(kUUERR_RIPnoOutputFiles, 7075) \
    X(kUUERR_tagStackFull, 7076) \
    X(kUUERR_tagStackUnderflow, 7077) \
    X(kUUERR_tooManyProfiles, 7078) \
    X(kUUERR_tooManyImages, 7079) \
    X(kUUERR_timeOut, 7080) \
    X(kUUERR_notInitialized, 7081) \
    X(kUUERR_empty, 7082) \
    X(kUUERR_connectionDied, 7083) \
    X(kUUERR_interrupted, 7084) \
    X(kUUERR_invalidArea, 7085) \
    X(kUUERR_disabled, 7086) \
    X(kUUERR_notReady, 7087) \
    X(kUUERR_kakaduBusy, 7088) \
    X(kUUERR_invalidPage, 7089) \
    X(kUUERR_invalidfJPX, 7090) \
    X(kUUERR_invalidfKAK, 7091) \
    X(kUUERR_invalidfJPIP, 7092) \
    X(kUUERR_modeIsJPIP, 7093) \
    X(kUUERR_openJPIPFailed, 7094) \
    X(kUUERR_mutexLocked, 7095) \
    X(kUUERR_busy, 7096) \
    X(kUUERR_notAvailable, 7097) \
    X(kUUERR_notApplicable, 7098)
// clang-format on

// The first code of the range; its text is the number itself.
constexpr long kUUERR_base = 7000;
// Kept by hand: a code added after kUUERR_notApplicable must raise this too. The range has holes
// (7071 and 7074 have no entry), so a number between base and last need not have a name.
constexpr long kUUERR_last = 7098;

// Turns an entry such as X(kUUERR_nilPtr, 7004) into constexpr long kUUERR_nilPtr = 7004; the
// semicolon belongs to the macro because the list puts none between its entries.
#define UU_DECLARE_ERROR_CODE(name, value) constexpr long name = value;
UU_ERROR_CODE_LIST(UU_DECLARE_ERROR_CODE)
#undef UU_DECLARE_ERROR_CODE

// File-system result codes, in the numbering callers of the library already know.
constexpr long kUUOSErr_dirFull = -33;
// Also the answer for an exhausted quota (EDQUOT) and for a file over the size limit (EFBIG).
constexpr long kUUOSErr_diskFull = -34;
constexpr long kUUOSErr_noSuchVolume = -35;
// The fallback of UUFile_CodeFromErrno for an errno its table does not list, and what mWrite gives
// when a write call moves no bytes.
constexpr long kUUOSErr_io = -36;
constexpr long kUUOSErr_badName = -37;
// Comes from EBADF. UUFile's read, write and position methods called with no file open pass
// kUUERR_fileNotOpen (7007) to mError instead.
constexpr long kUUOSErr_fileNotOpen = -38;
// mRead gives this for a short read; the bytes that were there are already in the caller's buffer.
constexpr long kUUOSErr_eof = -39;
constexpr long kUUOSErr_position = -40;
constexpr long kUUOSErr_tooManyFilesOpen = -42;
// mOpenR and mDelete look the path up first and report a missing file as kUUERR_notFound (7015),
// so callers have to expect either code.
constexpr long kUUOSErr_fileNotFound = -43;
constexpr long kUUOSErr_writeProtected = -44;
constexpr long kUUOSErr_fileLocked = -45;
constexpr long kUUOSErr_volumeLocked = -46;
// mDelete waits and tries again on this code. ENOTEMPTY maps to it as well, so a folder with
// contents goes through the retries before the failure is reported.
constexpr long kUUOSErr_fileBusy = -47;
constexpr long kUUOSErr_duplicateFileName = -48;
constexpr long kUUOSErr_openForWriting = -49;
// Also given for opening a folder as a file, and for a transfer with a negative count or no
// buffer.
constexpr long kUUOSErr_param = -50;
constexpr long kUUOSErr_permissions = -54;
// UUFile decides this from mWritable, without a system call, when mWrite or mSetEOF meets a file
// opened with mOpenR.
constexpr long kUUOSErr_writePermissions = -61;
// mCreate and mCreateFolder turn ENOENT into this code, since there the missing piece is a parent
// folder.
constexpr long kUUOSErr_dirNotFound = -120;
constexpr long kUUOSErr_volumeOffline = -124;
constexpr long kUUOSErr_differentVolumes = -1303;
constexpr long kUUOSErr_nameTooLong = -1410;
constexpr long kUUOSErr_accessDenied = -5000;
