// runBusy: work the user waits for (a password check, say), done on a worker
// thread under a wait cursor while the windows keep painting. Input from the
// user waits until the work is done, so nothing can start twice meanwhile.
#pragma once

#include <functional>

namespace karvela::ui_base {

// Runs `work` on a worker thread and returns its answer once it is done (false
// when it threw). `work` must touch no widget and no connection of this thread.
bool runBusy(const std::function<bool()>& work);

}  // namespace karvela::ui_base
