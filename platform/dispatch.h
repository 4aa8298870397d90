// The boundary around every event handler: an error raised inside is shown in
// the error box and the program idles on. No exception ever reaches Qt.
#pragma once

#include "platform/desktop.h"

#include <exception>
#include <utility>

namespace pladeno {

template <class Handler>
void guarded(Desktop& desktop, Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& e) {
        desktop.reportError(e.what());
    }
}

// The guard of Space on the player window: errors are dropped without a word.
template <class Handler>
void silenced(Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception&) {
    }
}

} // namespace pladeno
