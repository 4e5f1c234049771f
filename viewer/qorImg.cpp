// What the grid keeps of an image item.
#include "viewer/qorImg.h"

qorImg::qorImg(std::weak_ptr<qorImagesLayout> layout) : mParentLayout(std::move(layout)) {}

qorImg::~qorImg() = default;

void qorImg::term()
{
    mTerminated = true;
    mView.reset();
}
