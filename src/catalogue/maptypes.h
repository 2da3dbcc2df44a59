// The catalogue of map types: every description file "randomizer\*.nfo" under
// the maps folder, with the palette, rule and obstacle files it names.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/maptype.h"
#include "platform/text.h"

namespace kv {

// The catalogue's room: the count of loaded types is one byte.
constexpr int maxmaptypes = 255;

// Replaces maptypes with the types described under mapsdir, in listing
// order: position k of the map-type list is maptypes[k]. Only regular files
// (or links to them) are listed: a FIFO or a dangling link named "*.nfo" is
// passed over. The files a description names are read only where they
// really lie inside the maps folder. A type whose files cannot be read whole
// keeps its place with its names and unusable set, and the scan goes on;
// once every type is read, the first input failure is thrown (ioerror).
// With warnings, limits met are appended as UTF-8 lines: description files
// beyond the first 255 (left out), numbers beyond 32 bits (wrapped), and
// types that share a list name.
void loadmaptypes(const text& mapsdir, std::vector<mapsdbtyp>& maptypes,
                  std::vector<std::string>* warnings = nullptr);

// (description file name, list name) of every description file, in listing
// order, from the description files alone; one that cannot be read is left out.
std::vector<std::pair<text, text>> listednames(const text& mapsdir);

// The list positions of types that share a list name, a group for each
// name shared, in list order.
std::vector<std::vector<size_t>> samenames(const std::vector<mapsdbtyp>& maptypes);

// Reads one type from its description file nfoname (listed as host) into t,
// replacing all of it, stamps included. An input failure leaves t with its
// names, stamps and unusable only, and is thrown.
void readmaptype(const text& mapsdir, const text& nfoname, const std::filesystem::path& host,
                 mapsdbtyp& t, std::vector<std::string>* warnings = nullptr);

// The text of t's unusable: "Тип карты «NAME» (FILE.nfo) " + what + where
// "kvrand check" tells more.
std::string typefault(const mapsdbtyp& t, const std::string& what);

// Sixteen hexadecimal digits that tell the files t was read from from any
// others: each file's name (letter case ignored, not its folder, which differs
// between machines), length and content. Two runs whose types have the same
// digest made their maps from the same files.
std::string typedigest(const mapsdbtyp& t);

// A file name from a description file may name a file in a subfolder of the
// maps folder but never leave it: an absolute path, a drive letter or a ".."
// that climbs above the maps folder throws ioerror "Invalid filename".
// depth says how many folders below the maps folder the name is taken from:
// 0 for "Блоки" and "Проходимость", 1 for the files in "randomizer\".
void checkmapsrelative(const text& name, int depth = 0);

}  // namespace kv
