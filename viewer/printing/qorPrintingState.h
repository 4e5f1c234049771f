// What the viewer keeps for printing between two calls: the print dialog's options, the
// running print job (its pages, its report), the wait for a file prepared for print, and
// the editing of print processes in the curve editor. The viewer owns one; printing's own
// sources (and the few callers that ask whether a process is being edited) are the only
// ones that need its fields.
#pragma once

#include "app/runtime/qorTimer.h"
#include "viewer/printing/qorViewerPrintOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qorImagesLayout;
class qorImg;
class qorProofImage;

struct qorPrintingState {
    // The monotonic clock (milliseconds) of the print waits; tests replace it.
    static std::function<int64_t()> sPrintClock;
    // How long the wait for a file prepared for print lasts at most.
    static const int64_t kDownload4PrintGiveUpMs;
    // How long the page has to answer one question for that file (its address, or an empty
    // one while it is not ready); a question met by an alert, an error page or nothing at all
    // gets no answer.
    static int64_t sDownload4PrintAnswerTimeoutMs;
    // The MD5 digest that names a page picture: 32 lowercase hexadecimal digits, or empty
    // when the digest tool gives none; tests replace it.
    static std::string (*sPrintDigestFor)(const std::string& value, bool isAFile);
    // Makes the print image item of a page; tests replace it.
    static std::function<std::shared_ptr<qorImg>(std::weak_ptr<qorImagesLayout>)> sMakePrintImg;

    // What the print dialog last handed to a print job.
    qorViewerPrintOptions mPrintOptions;
    // The last printable report written (the document's text).
    std::string mPrintableHTML;
    // The print job's pages and when the item that renders the current one was made. The
    // item is the grid's own mPrintImg, so that its downloads (profiles, properties, tiles)
    // are handed to it like a shown image's.
    std::vector<std::shared_ptr<qorProofImage>> mPrintList;
    int64_t mPrintStartMs = 0;
    // The wait for a file prepared for print: whether it lasts and since when; then the
    // name of the file the last one downloaded.
    bool mDownload4PrintWaiting = false;
    int64_t mDownload4PrintStartMs = 0;
    std::string mDownload4PrintFile;

    // ---- print processes in the curve editor ----
    // The process a cancelled edit goes back to.
    std::string mSavedPrintProcessName;
    // A process is open in the editor: the thumbnails take no clicks meanwhile.
    bool mEditingPrintProcess = false;
    // The process a new process's cancel returns the image to.
    bool mFlexoNewProcess = false;
    std::string mFlexoProcessNameBeforeEdit;
    std::string mFlexoProcessToRestore;

    // The timers go first when the state goes: declared last. The first asks again for the
    // file prepared for print while the wait lasts; the second ends the wait when a question
    // goes unanswered.
    std::unique_ptr<qorTimer> mDownload4PrintTimer;
    std::unique_ptr<qorTimer> mDownload4PrintAnswerTimer;
};
