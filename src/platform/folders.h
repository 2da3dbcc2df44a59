// Folders made on the host for files the tool writes into new subfolders.
#pragma once

#include "platform/text.h"

namespace kv {

// Makes the folder path (a program path) and every missing folder above it;
// an existing folder is fine. Failures throw ioerror.
void makefolders(const text& path);

}  // namespace kv
