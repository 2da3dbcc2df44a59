// The text the window's and the map view's error boxes show for an error.
#pragma once

#include <QString>

#include <exception>
#include <string>

#include "platform/errors.h"

namespace kv {

// The tool's own errors with their file; anything else as its message.
inline QString errortext(const std::exception& e) {
  if (const auto* own = dynamic_cast<const kverror*>(&e)) return QString::fromStdString(own->usertext());
  return QString::fromStdString(std::string(e.what()) + ".");
}

}  // namespace kv
