/*
 * Turns a program path into a host path and creates its missing folders, naming the host path on
 * failure.
 */
#include "platform/folders.h"

#include <filesystem>
#include <system_error>

#include "platform/errors.h"
#include "platform/files.h"

namespace kv {

void makefolders(const text& path) {
  const std::filesystem::path host = hostpath(path);
  std::error_code ec;
  std::filesystem::create_directories(host, ec);
  if (ec) throwioerror(ec.value(), host.string());
}

}  // namespace kv
