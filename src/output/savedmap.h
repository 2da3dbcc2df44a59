// Reading a saved map back: a ".kvmap" container (compact or full), the loose
// files of the open mode (NAME.cfg with the files it names beside it) or a
// ".wrl" world file. The result is a plain record of what the file holds, for
// inspecting, drawing, extracting and exporting a map after it was saved.
// Every fault in the data (a size that does not match, a piece missing, a
// number out of range) is refused with a refusal naming the file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/maptype.h"
#include "generation/genmap.h"
#include "output/readkvmap.h"
#include "platform/text.h"

namespace kv {

enum class savedkind { container, loose, world };

struct savedmap {
  savedkind kind = savedkind::container;
  std::filesystem::path source;  // the file read

  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t> tilemap;  // width x height tile numbers, row 0 first
  std::vector<uint8_t> classmap;  // width x height minimap colours, row 0 first
  std::array<uint8_t, 768> palette{};  // the minimap's (native) or the world file's palette, RGB

  // The native description, line by line as (key, value), and the files it names.
  std::vector<std::pair<text, text>> description;
  text mapfile, blocksfile, passfile, minimapfile;

  // What travels with the map: the tile sheet bitmap (full container), the
  // passability bytes (full container, world file), the tile images of a
  // world file (TileN x 4096 bytes, each 64 rows of 64 pixels, top row first).
  std::optional<std::vector<uint8_t>> sheet;
  std::optional<std::vector<uint8_t>> pass;
  std::optional<int32_t> tilecount;
  std::vector<uint8_t> tileimages;

  // The container's entries (kind container only).
  std::vector<kvmapentry> entries;
  uint32_t rootcount = 0;
};

// Reads the saved map at a host path; the kind is told by the content
// (a container's or world file's header), else a ".cfg" is the open mode.
savedmap readsavedmap(const std::filesystem::path& path);

// The most lines a native description may hold: a map's has a handful.
constexpr size_t maxdescriptionlines = 1024;

// The native description "map.cfg" as (key, value) lines: a line ends at LF,
// CRs are dropped, blank lines are skipped, the key is what stands before the
// first "=". More than maxdescriptionlines lines are refused, naming source.
std::vector<std::pair<text, text>> parsedescription(const std::vector<uint8_t>& bytes,
                                                    const std::string& source);

// The minimap colours and palette of a minimap bitmap that must be width x
// height, 8 bits, uncompressed; rows padded to 4 bytes or not.
void readminimap(const std::vector<uint8_t>& bmp, int32_t width, int32_t height,
                 std::vector<uint8_t>& classmap, std::array<uint8_t, 768>& palette,
                 const std::string& source);

// The position of the map type this map was made with in a catalogue, or
// nothing when no type, or more than one, fits: every map carries its type's
// palette (in the minimap or the world file), compact and open maps name the
// type's tile sheet and passability table, a world file has its tile count.
std::optional<size_t> findmaptype(const savedmap& m, const std::vector<mapsdbtyp>& types);

// Whether the map fits map type t as findmaptype tells it: the palette, the
// tile count of a world file, and the files compact and open maps name.
bool fitsmaptype(const savedmap& m, const mapsdbtyp& t);

// The map as the generated-map value the writers and the renderer take,
// with the map type (and its list position) it is to be written with.
genmap togenmap(const savedmap& m, uint8_t maptype, const mapsdbtyp& type);

}  // namespace kv
