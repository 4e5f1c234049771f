// The colour-library widget: the proof server's spot-colour and paper libraries, shown and
// edited in a floating window.
#pragma once

#include "widgets/floatingWidget.h"

#include <memory>
#include <string>

class colorsListWidget : public floatingWidget {
public:
    explicit colorsListWidget(std::shared_ptr<qorViewerInstance> instance);
    ~colorsListWidget() override;

    // The name a library is shown by: the server's name without its "__colorLib" or, failing
    // that, its "__paperLib" ending. Only one ending is removed, and a name that is no more
    // than an ending stays whole.
    static std::string libraryName4UI(const std::string& name);
};
