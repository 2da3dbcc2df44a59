// Reading a map back from Tiled, the common tile-map editor: its own XML
// (.tmx) or JSON (.tmj) map with the tileset it uses, embedded or in a .tsx
// beside it. What is read is what a map of the game can be: an orthogonal
// map of 64 x 64 tiles, one tile layer of one tileset, every cell a tile as
// it is (no flips or rotations). Everything else is refused with a refusal
// naming the file and, for a cell, its place (x, y).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

struct tiledtileset {
  uint32_t firstgid = 1;
  std::string name;
  uint32_t tilecount = 0;
  std::string image;  // its picture, relative to the tileset's file; empty when it has none
  std::string source;  // an external tileset's file, relative to the map's folder; empty when embedded
  // The tileset's string property kvrand-sheet, where an export wrote it: the
  // fingerprint of the tiles it was written for (tmx.h's sheetfingerprint).
  std::string fingerprint;
};

// The tileset property that holds the fingerprint.
inline constexpr const char* tiledfingerprintproperty = "kvrand-sheet";

struct tiledmap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t> tiles;  // tile numbers (global id - firstgid), row 0 first
  tiledtileset tileset;
  // The map's own properties of type string, as (name, value).
  std::vector<std::pair<std::string, std::string>> properties;

  const std::string* property(const std::string& name) const;
};

// A file named inside the map (an external tileset): its bytes, given its
// path relative to the map's folder. Throws when it cannot or must not be read.
using sidefiles = std::function<std::vector<uint8_t>(const std::string& relative)>;

// A tileset document (.tsx), a JSON one (.tsj), either by its name's ending
// (external); source names it in messages.
tiledtileset parsetsx(std::string_view bytes, const std::string& source);
tiledtileset parsetsj(std::string_view bytes, const std::string& source);
tiledtileset parseexternaltileset(std::string_view bytes, const std::string& source);

// A map document, XML (.tmx) or JSON (.tmj); layer names the tile layer to
// read when the map has more than one layer. External tilesets are read
// through side.
tiledmap parsetmx(std::string_view bytes, const std::string& source, const std::optional<std::string>& layer,
                  const sidefiles& side);
tiledmap parsetmj(std::string_view bytes, const std::string& source, const std::optional<std::string>& layer,
                  const sidefiles& side);

// The map in the file at path (.tmx, or .tmj or .json as Tiled writes JSON,
// each also gzip-compressed with ".gz" after): files it names must lie in its
// folder (links resolved) and the tileset's picture must be a PNG.
tiledmap readtiledmap(const std::filesystem::path& path, const std::optional<std::string>& layer);

// How a Tiled document's name says it is written.
struct tiledending {
  bool known = false;  // .tmx, .tmj, .json, .tsx or .tsj, perhaps with .gz
  bool json = false;
  bool map = false;
  bool gzip = false;
};
tiledending tiledendingof(const std::filesystem::path& path);
// A document's bytes, at most maxtiledbytes, inflated when its name ends in
// ".gz" (refused, naming it, when that is no gzip file or inflates beyond).
std::vector<uint8_t> readtiledfile(const std::filesystem::path& path);
// The name a file a map names (relative to its folder) is shown by: with the
// map's folder before it.
std::string besidename(const std::filesystem::path& document, const std::string& relative);

// The bytes of a file a Tiled document names relative to the document's own
// folder: refused when it lies outside that folder (links resolved) or holds
// more than maxbytes.
std::vector<uint8_t> readtiledside(const std::filesystem::path& document, const std::string& relative,
                                   uint64_t maxbytes);
// Refuses, naming document, the tileset picture relative when its first size
// bytes (head) are not a PNG file's signature.
void checktiledpng(const std::filesystem::path& document, const std::string& relative, const uint8_t* head,
                   size_t size);

// The largest map or tileset document read: a map of 8192 x 8192 cells as
// CSV, say; larger maps need compressed layer data.
constexpr uint64_t maxtiledbytes = uint64_t{256} << 20;

// Shared by the XML and JSON readers: throws the refusal "Файл Tiled
// «source»: what." (UTF-8).
[[noreturn]] void tiledfail(const std::string& source, const std::string& what);
// Refuses, naming what it found, a map of other cells than squares of 64 x 64.
void checkorthogonalmap(const std::string& source, const std::string& orientation, int64_t tilewidth,
                        int64_t tileheight);
// Refuses a size no map of the game has.
void checktiledsize(const std::string& source, int64_t width, int64_t height);
// The one tile layer to read of names (the map's layers in order, each
// marked whether it is a tile layer): the one named by layer, else the only
// layer there is; refuses otherwise, naming the layers.
size_t choosetiledlayer(const std::string& source, const std::vector<std::pair<std::string, bool>>& names,
                        const std::optional<std::string>& layer);

}  // namespace kv
