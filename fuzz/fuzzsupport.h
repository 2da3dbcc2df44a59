// What the fuzz targets share: a scratch folder laid out as the tool's
// working folder, and the piece format of inputs that stand for several files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvfuzz {

// Changes once into a fresh scratch folder (in memory where /dev/shm exists)
// holding maps/randomizer and temp. Every target writes all of its files on
// every input (or removes them), so no input sees what an earlier one left.
void freshfolder();

// Writes bytes to a host path relative to the scratch folder.
void put(const std::string& path, const std::string& bytes);
// Removes a file; a missing one is no error.
void drop(const std::string& path);

// An input that stands for several files: each piece is a 32-bit little-endian
// length, then that many bytes (cut short at the end of the input). Pieces
// past the end are empty.
std::vector<std::string> pieces(const uint8_t* data, size_t size, size_t count);
std::string joinpieces(const std::vector<std::string>& parts);

}  // namespace kvfuzz
