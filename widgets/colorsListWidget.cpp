#include "widgets/colorsListWidget.h"

#include <string_view>

colorsListWidget::colorsListWidget(std::shared_ptr<qorViewerInstance> instance) : floatingWidget(std::move(instance)) {}

colorsListWidget::~colorsListWidget() = default;

std::string colorsListWidget::libraryName4UI(const std::string& name)
{
    for (std::string_view suffix : {std::string_view("__colorLib"), std::string_view("__paperLib")})
        if (name.size() > suffix.size() && std::string_view(name).ends_with(suffix))
            return name.substr(0, name.size() - suffix.size());
    return name;
}
