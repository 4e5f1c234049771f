// Letting go of the parts a UI element owns. A part's term() frees its GL objects and
// unhooks it from the layers; it runs before the owner drops its reference, since a part
// may still be held elsewhere (a queued action, a layer's list) and must not draw again.
#pragma once

#include <memory>

// Ends each part there is and empties its pointer, in the order given.
template <class... Part>
void termParts(std::shared_ptr<Part>&... parts)
{
    const auto termOne = [](auto& part) {
        if (part)
            part->term();
        part.reset();
    };
    (termOne(parts), ...);
}

// Ends every part in a list (empty slots passed over) and empties the list.
template <class List>
void termAll(List& list)
{
    for (auto& part : list)
        if (part)
            part->term();
    list.clear();
}
