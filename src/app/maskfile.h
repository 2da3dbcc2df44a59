// The land mask of a build read from a PNG picture the user names.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "generation/landplan.h"

namespace kv {

// The largest mask picture: 4096 x 4096 pixels (scaled to any map), in a
// file of at most 64 MiB.
constexpr uint64_t maxmaskpixels = uint64_t{4096} * 4096;

// Reads the picture at the host path as a mask (generation/landplan.h).
// Throws ioerror for a file that cannot be read and refusal for one that is
// no PNG or too large.
std::shared_ptr<const landmask> readmaskfile(const std::filesystem::path& path);

// A mask by what decides the map, its size and cells, not by where it was
// read: "WxH crc32 HEX"; "" without a mask. Runs on other machines compare it.
std::string maskdigest(const landmask* mask);

}  // namespace kv
