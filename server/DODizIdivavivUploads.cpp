// Chunked uploads of profiles, colour-library files and substrate files: the file travels
// as Base64 text in web-service calls, one chunk after the page acknowledged the previous.
#include "server/DODizIdivaviv.h"

#include "foundation/Base64.h"
#include "foundation/MiscServices.h"
#include "foundation/OSXServices.h"
#include "foundation/qorPathFormat.h"

#include <climits>
#include <fstream>

// ---- upload records ---------------------------------------------------------------------

std::string (*uploadFile::sDigestFor)(const std::string&, bool) = &MiscServices::getMD5DigestFor;

// Nothing in the record changes until the size check has passed, so a refused file leaves the
// previous path, size and chunk position as they were. On success the record is rewound to its
// first chunk and marked in progress.
bool uploadFile::setFilePath(const std::string& path)
{
    // Opening at the end makes tellg return the file's size. A failed tellg gives -1, which the
    // size check below refuses together with empty files.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    // Sizes are 32-bit in the calls; larger files are not sent at all.
    if (size <= 0 || size > INT_MAX)
        return false;
    in.close();
    filePath = path;
    fileSize = static_cast<int>(size);
    chunkSize = kChunkSize;
    currentChunk = 0;
    // Rounds up so that a partial last chunk is counted: 6000000 bytes give (6000000 + 2559999) /
    // 2560000 = 3 chunks. The sum is made in 64 bits because a size near INT_MAX would overflow an
    // int.
    chunkCount = static_cast<int>((static_cast<int64_t>(fileSize) + chunkSize - 1) / chunkSize);
    // With no digest function set the digest stays empty. The base class accepts that;
    // uploadProfile refuses it.
    md5Hex = sDigestFor ? sDigestFor(path, true) : std::string();
    inProgress = true;
    return true;
}

// Reads the chunk at currentChunk without moving on; only chunkUploaded advances the position, so
// a repeated call before the acknowledgement reads the same bytes again. The file is reopened for
// each chunk and is not held open while an answer is awaited.
std::string uploadFile::nextChunk()
{
    std::ifstream in(filePath, std::ios::binary);
    if (!in) {
        inProgress = false;
        return {};
    }
    const int64_t offset = static_cast<int64_t>(chunkSize) * currentChunk;
    // Every chunk but the last is full size, and the last takes what remains. For 6000000 bytes
    // the lengths are 2560000, 2560000 and 880000. The remainder is counted from the size taken at
    // the start, so bytes appended since then are not sent.
    const int64_t length = currentChunk + 1 < chunkCount ? chunkSize : fileSize - offset;
    // Reached when currentChunk is already past the last chunk: with 3 chunks of a 6000000-byte
    // file, chunk 3 would start at 7680000 and the length is negative.
    if (length <= 0) {
        inProgress = false;
        return {};
    }
    std::string bytes(static_cast<size_t>(length), '\0');
    in.seekg(offset);
    in.read(bytes.data(), length);
    // A file that shrank since the start is as unreadable as a missing one.
    if (in.gcount() != length) {
        inProgress = false;
        return {};
    }
    // Each chunk is encoded separately, so its text is a complete Base64 value and not a slice of
    // one long encoding.
    return Base64::encode(bytes);
}

// The position moves before progress is reported, so the percentage counts acknowledged chunks:
// 33, 66 and 100 for three chunks. Pass true for finishOnLast when the last chunk completes the
// upload, and false when another call must still succeed first.
bool uploadFile::chunkUploaded(bool finishOnLast)
{
    ++currentChunk;
    if (progressCallback)
        progressCallback(widget, chunkCount > 0 ? currentChunk * 100 / chunkCount : 100);
    const bool more = currentChunk < chunkCount;
    if (!more && finishOnLast)
        finish();
    return more;
}

// The completion callback receives the widget, so it has to run before the widget is released.
// Clearing inProgress first makes a failure report that arrives later do nothing.
void uploadFile::finish()
{
    inProgress = false;
    invokeCallback();
    releaseWidget();
}

// Does not test inProgress, because nextChunk and setReturnedID have already cleared it when they
// report a failure and the widget must still be told. Callers that react to a report from the page
// test the flag themselves.
void uploadFile::fail()
{
    inProgress = false;
    if (failureCallback)
        failureCallback(widget, filePath);
    releaseWidget();
}

bool uploadProfile::setFilePath(const std::string& path)
{
    if (!uploadFile::setFilePath(path))
        return false;
    // Without its digest the server cannot tell the profile apart: it is not sent.
    if (md5Hex.empty()) {
        // The base class has already marked the upload as in progress, so this must be undone
        // before refusing.
        inProgress = false;
        return false;
    }
    return true;
}

void uploadProfile::invokeCallback()
{
    if (completionCallback)
        completionCallback(widget, filePath, profileID, md5Hex);
}

// Only -1 counts as a refusal; any other id is kept and sent with each chunk. This method does not
// tell the widget: the caller follows a false result with fail().
bool uploadProfile::setReturnedID(int id)
{
    profileID = id;
    if (id == -1) {
        SystemWidgets::messageBox_Ok("Lumivane", "Profile upload failed");
        inProgress = false;
        return false;
    }
    currentChunk = 0;
    return true;
}

void uploadColorFile::invokeCallback()
{
    if (completionCallback)
        completionCallback(widget, filePath);
}

void uploadSubstrateFile::invokeCallback()
{
    if (completionCallback)
        completionCallback(widget, filePath);
}

namespace {

// An upload's failure script: the page's alert, then the widget is told through the
// bridge (when the page has that function bound).
std::string failureScript(const std::string& alertText, const std::string& bridgeFunction)
{
    // Both texts go into the script unescaped, so they must be plain literals without quotes. For
    // viewer_profileUploadFailed the script shows the alert, then calls
    // window.viewer_profileUploadFailed() if that is a function.
    return "alert('" + alertText + "');if (typeof window." + bridgeFunction + "=='function') window." + bridgeFunction +
           "()";
}

std::string fileNameOf(const std::string& path) { return qorFileInfo(path).fileName(); }

// Takes the caller's callbacks and opens the file; false when it cannot be uploaded.
bool beginFileUpload(uploadFile& u, const std::string& path, uploadProgressCallback progress,
                     uploadFailureCallback failure, const std::shared_ptr<floatingWidget>& widget)
{
    u.progressCallback = progress;
    u.failureCallback = failure;
    u.widget = widget;
    return u.setFilePath(path);
}

// Sends the next chunk of a colour-library or substrate file through the operation; after
// a read failure nothing is sent and the widget learns the upload ended.
void sendNextFileChunk(const std::shared_ptr<qorServiceInstance>& vi, uploadFile& u, const char* operation,
                       const char* successScript, const char* alertText, const char* failureFunction)
{
    const std::string chunk = u.nextChunk();
    // A successful read is never empty, because nextChunk refuses lengths of zero or less; empty
    // text therefore always means failure.
    if (chunk.empty()) {
        u.fail();
        return;
    }
    webServiceCall call(vi, operation, successScript, failureScript(alertText, failureFunction), true);
    call.addArgument("filename", fileNameOf(u.filePath), true);
    call.addArgument("chunk64", chunk, true);
    // The chunk number sent is zero-based: with a total of 3 the values are 0, 1 and 2.
    call.addIntArgument("current", u.currentChunk, false);
    call.addIntArgument("total", u.chunkCount, false);
    call.addTicketArgument();
    call.executeWebService();
}

} // namespace

// ---- profiles ---------------------------------------------------------------------------

void DODizIdivaviv::wsUploadProfile(const std::string& path, profileUploadedCallback completion,
                                    uploadProgressCallback progress, const std::shared_ptr<floatingWidget>& widget,
                                    uploadFailureCallback failure)
{
    // One static record serves all profile uploads, and the later steps find their state there, so
    // only one profile upload can be under way at a time.
    uploadProfile& u = mProfileUpload;
    u.completionCallback = completion;
    u.progressCallback = progress;
    u.failureCallback = failure;
    u.widget = widget;
    if (!u.setFilePath(path)) {
        // A file that cannot be sent ends the upload at once, and its owner hears of it.
        if (failure)
            failure(widget, path);
        u.releaseWidget();
        return;
    }
    // The digest is looked up before anything is sent, since a profile the server already has
    // needs no upload.
    wsGetProfileIDFromMD5(u.md5Hex);
}

void DODizIdivaviv::wsGetProfileIDFromMD5(const std::string& md5Hex)
{
    webServiceCall call(vi, "S_APIGetProfileIDV6", "window.viewer_profileIDReturned(res)",
                        failureScript("profile id query failed", "viewer_profileUploadFailed"), true);
    call.addArgument("MD5Hex", md5Hex, true);
    call.executeWebService();
}

// A positive id ends the upload as a success with that id and without sending a chunk. Zero or a
// negative id means there is no match, and a new record is requested whose id the chunks will
// carry.
void DODizIdivaviv::wsGetProfileIDFromMD5Returned(int id)
{
    uploadProfile& u = mProfileUpload;
    u.profileID = id;
    if (id > 0) {
        // The server has this profile already.
        u.finish();
        return;
    }
    webServiceCall call(vi, "S_APIAddProfileRecordV6", "window.viewer_profileIDCreated(res)",
                        failureScript("profile id creation failed", "viewer_profileUploadFailed"), true);
    call.addArgument("profileName", qorFileInfo(u.filePath).baseName(), true);
    call.addArgument("MD5Hex", u.md5Hex, true);
    call.addTicketArgument();
    call.executeWebService();
}

void DODizIdivaviv::wsAddProfileRecordReturned(int id)
{
    if (!mProfileUpload.setReturnedID(id)) {
        mProfileUpload.fail();
        return;
    }
    wsUploadNextProfileChunk();
}

void DODizIdivaviv::wsUploadNextProfileChunk()
{
    uploadProfile& u = mProfileUpload;
    const std::string chunk = u.nextChunk();
    if (chunk.empty()) {
        u.fail();
        return;
    }
    // Keeps the flag set while a chunk is awaiting its answer, since wsProfileUploadFailed acts
    // only on an upload in progress.
    u.inProgress = true;
    webServiceCall call(vi, "S_APIUploadProfileChunkV6", "window.viewer_profileChunkUploaded(res)",
                        failureScript("profile upload failed", "viewer_profileUploadFailed"), true);
    call.addIntArgument("profileID", u.profileID, true);
    call.addArgument("chunk64", chunk, true);
    call.addIntArgument("current", u.currentChunk, false);
    call.addIntArgument("total", u.chunkCount, false);
    // This operation always takes the page's own ticket.
    call.addArgument("securityTicket", "ticket", false);
    call.executeWebService();
}

void DODizIdivaviv::wsProfileChunkUploadedToServer(int)
{
    // Profiles need no import call after their chunks, so the last acknowledgement finishes the
    // upload. The arrival of the answer is what counts; its value is not used.
    if (mProfileUpload.chunkUploaded(true))
        wsUploadNextProfileChunk();
}

void DODizIdivaviv::wsProfileUploadFailed()
{
    // An upload that has already finished or failed has the flag cleared, so its owner is not told
    // a second time.
    if (mProfileUpload.inProgress)
        mProfileUpload.fail();
}

// ---- colour-library files -----------------------------------------------------------------

void DODizIdivaviv::wsUploadColorFile(const std::string& path, const std::string& libraryName, bool isPaper,
                                      fileUploadedCallback completion, uploadProgressCallback progress,
                                      const std::shared_ptr<floatingWidget>& widget, uploadFailureCallback failure)
{
    uploadColorFile& u = mColorUpload;
    // The library name and paper flag are not sent with the chunks; they wait in the record for
    // the import call after the last one.
    u.libraryName = libraryName;
    u.isPaper = isPaper;
    u.completionCallback = completion;
    if (beginFileUpload(u, path, progress, failure, widget))
        wsUploadNextColorFileChunk();
}

void DODizIdivaviv::wsUploadNextColorFileChunk()
{
    sendNextFileChunk(vi, mColorUpload, "S_APIUploadColorFileChunk", "window.viewer_colorFileChunkUploaded()",
                      "color file upload failed", "viewer_colorFileUploadFailed");
}

void DODizIdivaviv::wsColorFileChunkUploadedToServer(int)
{
    uploadColorFile& u = mColorUpload;
    // Passing false keeps the upload in progress after the last chunk, because the server still
    // has to import the file. The widget is held until then, and a failed import can still be
    // reported to it.
    if (u.chunkUploaded(false)) {
        wsUploadNextColorFileChunk();
        return;
    }
    webServiceCall call(vi, "S_APIImportColorLibrary", "window.viewer_colorFileUploadCompleted()",
                        failureScript("S_APIImportColorLibrary failed", "viewer_colorFileUploadFailed"), true);
    // The import refers to the file by the same bare name that the chunks carried as "filename",
    // so the two must stay equal.
    call.addArgument("filePath", fileNameOf(u.filePath), true);
    call.addArgument("libraryName", u.libraryName, true);
    call.addBooleanArgument("isPaper", u.isPaper);
    call.addTicketArgument();
    call.executeWebService();
}

// Completion is reported only here, after the import call has succeeded, and not after the last
// chunk.
void DODizIdivaviv::wsColorFileUploadedToServer() { mColorUpload.finish(); }

void DODizIdivaviv::wsColorFileUploadFailed()
{
    if (mColorUpload.inProgress)
        mColorUpload.fail();
}

// ---- substrate files ----------------------------------------------------------------------

void DODizIdivaviv::wsUploadSubstrateFile(const std::string& path, const std::string& substrateName, int companyId,
                                          fileUploadedCallback completion, uploadProgressCallback progress,
                                          const std::shared_ptr<floatingWidget>& widget, uploadFailureCallback failure)
{
    uploadSubstrateFile& u = mSubstrateUpload;
    // As with colour files, the name and company are kept for the import call and play no part in
    // sending the chunks.
    u.substrateName = substrateName;
    u.companyId = companyId;
    u.completionCallback = completion;
    if (beginFileUpload(u, path, progress, failure, widget))
        wsUploadNextSubstrateFileChunk();
}

void DODizIdivaviv::wsUploadNextSubstrateFileChunk()
{
    sendNextFileChunk(vi, mSubstrateUpload, "S_APIUploadSubstrateFileChunk",
                      "window.viewer_substrateFileChunkUploaded()", "substrate file upload failed",
                      "viewer_substrateFileUploadFailed");
}

void DODizIdivaviv::wsSubstrateFileChunkUploadedToServer(int)
{
    uploadSubstrateFile& u = mSubstrateUpload;
    // Substrates end in two stages like colour files: while chunks remain the next one is sent,
    // and after the last the import is requested with the upload still in progress.
    if (u.chunkUploaded(false)) {
        wsUploadNextSubstrateFileChunk();
        return;
    }
    webServiceCall call(vi, "S_APIImportSubstrate", "window.viewer_substrateFileUploadCompleted()",
                        failureScript("S_APIImportSubstrate failed", "viewer_substrateFileUploadFailed"), true);
    call.addArgument("filePath", fileNameOf(u.filePath), true);
    call.addArgument("substrateName", u.substrateName, true);
    call.addIntArgument("companyId", u.companyId, true);
    call.addTicketArgument();
    call.executeWebService();
}

void DODizIdivaviv::wsSubstrateFileUploadedToServer() { mSubstrateUpload.finish(); }

void DODizIdivaviv::wsSubstrateFileUploadFailed()
{
    // Covers both a failed chunk and a failed import, since the flag stays set until finish() or
    // fail() clears it.
    if (mSubstrateUpload.inProgress)
        mSubstrateUpload.fail();
}
