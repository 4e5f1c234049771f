// The viewer's print options: what the print dialog last handed to a print job, read by
// the job, the printable report and the page renderer.
#pragma once

#include <cstdint>
#include <string>

struct qorViewerPrintOptions {
    bool mPrintImages = true;
    bool mPrintAnnotations = false;
    bool mPrintStatus = false;
    bool mShowMarkups = false;
    bool mScaleToFit = false;
    // "Faster Printing" (100 pixels per inch of paper) rather than "Higher Quality" (300).
    bool mFasterPrinting = true;
    // "All Files and Pages" rather than the current file from one page to another.
    bool mAllPages = false;
    int32_t mPageFrom = 1;
    int32_t mPageTo = 1;
    // Width and height in millimetres as "210:297".
    std::string mPaper = "216:279";
    float mPaperWidth = 0;  // millimetres, set by parsePaperSize
    float mPaperHeight = 0; // millimetres, set by parsePaperSize
    bool mPortrait = true;
    bool mShowTitle = false;
    std::string mTitle;

    // Reads the paper text into the paper's width and height: the first number is the
    // width in portrait and the height in landscape. Text that does not read as numbers
    // leaves both (or the second) at 0.
    void parsePaperSize();
};
