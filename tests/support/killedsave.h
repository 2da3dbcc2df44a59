// A replacement killed part way, as a power switch or kill -9 would stop it.
#pragma once

#include <functional>

#include "platform/replacingfile.h"

namespace kvtest {

// Runs replace in a child process, handing it a step hook that kills the
// child (SIGKILL) once k steps of its replacement are done. True when the
// child died there; false when the replacement ended before its k-th step
// (the child then exits normally, which is checked).
bool killedafter(int k, const std::function<void(const kv::replacestep&)>& replace);

}  // namespace kvtest
