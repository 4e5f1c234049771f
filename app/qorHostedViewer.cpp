// The kind of viewer the runtime host makes, installed by the viewer's library.
#include "app/qorHostedViewer.h"

#include <utility>

namespace {
qorHostedViewer::Factory& factory()
{
    static qorHostedViewer::Factory installed;
    return installed;
}
} // namespace

void qorHostedViewer::setFactory(Factory made) { factory() = std::move(made); }

qorHostedViewer::Made qorHostedViewer::create(std::shared_ptr<qorViewerInstance> instance)
{
    if (!factory())
        return {};
    return factory()(std::move(instance));
}
