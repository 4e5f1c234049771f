// What the proof server sends the colour-library widget: the library list answer, a
// library's colour text, the companies XML and the single-colour Lab answer. The first
// byte picks the reader, the rest is its text; every reader must take any bytes without
// harm and without a panel or a page.
#include "widgets/colorsListWidget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto widget = std::make_shared<colorsListWidget>(nullptr);
    widget->mCompanyId = 7;
    switch (data[0] % 4) {
    case 0:
        widget->mSharedPassPending = true;
        widget->getAsyncDataReturn(text);
        widget->getAsyncDataReturn(text);
        break;
    case 1: {
        std::vector<std::string> texts, values, tags;
        colorsListWidget::libraryRows(text, texts, values, tags);
        break;
    }
    case 2: widget->getAsyncCompaniesXmlReturn(text); break;
    default: widget->getAsyncColorLABValueReturn(text); break;
    }
    return 0;
}
