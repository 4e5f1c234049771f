// The information widget: a small window without a title bar that shows one line of text
// ("infoText"). It fetches nothing from the server: its panel is built, and the window
// shown, as soon as the window is made.
#pragma once

#include "widgets/floatingWidget.h"

#include <memory>
#include <string>
#include <vector>

class infoWidget : public floatingWidget {
public:
    static constexpr const char* kPageName = "info";

    explicit infoWidget(std::shared_ptr<qorViewerInstance> instance);
    ~infoWidget() override;

    // Registers the widget class for the page name "info".
    static void installInHost();

    void buildUI() override;
    // The shared list commands, then "setInfo" (accepted, the text stays as it is), then
    // the base commands.
    bool dispatchAction(const std::string& command, const std::vector<std::string>& args) override;
    // Moves the window to (x, y) and records it.
    void moveInDesktop(int32_t x, int32_t y) override;
};
