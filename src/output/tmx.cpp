/*
 * Builds the TMX map and TSX tileset text for Tiled by joining strings, and recognises a tileset
 * written here earlier. Both writers start from the same header and version strings, and
 * tilesetofimage compares a file with those strings and with the image line, so the exact layout
 * tsxdocument writes is also what gets matched. Terrain data given to tsxdocument passes through
 * tileproperties and wangsets, which add nothing when their list is empty. Texts supplied by
 * callers go through xmlescape on their way into attributes.
 */
#include "output/tmx.h"

#include <algorithm>

#include "output/tiledread.h"

namespace kv {

namespace {
// The markup below also spells these numbers out as tilewidth="64", tileheight="64" and
// columns="10", so a change here must be made there too.
constexpr int side = 64;
constexpr int columns = 10;
// Part of the prefix tilesetofimage compares: after a change to this text or to versions, tilesets
// written before are no longer recognised.
const char* const header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The oldest Tiled that reads these files.
const char* const versions = "version=\"1.8\" tiledversion=\"1.8.2\"";
}  // namespace

std::string xmlescape(std::string_view s) {
  // One pass over the input, so the & of a reference just written is not escaped again. Bytes of
  // multi-byte UTF-8 characters match no case and are copied as they are.
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Needs width * height entries in tilemap, row by row from the top; the size is not checked here.
std::string tmxdocument(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap,
                        const std::string& tsxfile,
                        const std::vector<std::pair<std::string, std::string>>& properties) {
  const std::string w = std::to_string(width), h = std::to_string(height);
  std::string out = header;
  out += "<map " + std::string(versions) +
         " orientation=\"orthogonal\" renderorder=\"right-down\" width=\"" + w +
         "\" height=\"" + h + "\" tilewidth=\"64\" tileheight=\"64\" infinite=\"0\""
         " nextlayerid=\"2\" nextobjectid=\"1\">\n";
  if (!properties.empty()) {
    out += " <properties>\n";
    for (const auto& [name, value] : properties)
      out += "  <property name=\"" + xmlescape(name) + "\" value=\"" + xmlescape(value) + "\"/>\n";
    out += " </properties>\n";
  }
  out += " <tileset firstgid=\"1\" source=\"" + xmlescape(tsxfile) + "\"/>\n";
  out += " <layer id=\"1\" name=\"tiles\" width=\"" + w + "\" height=\"" + h + "\">\n";
  out += "  <data encoding=\"csv\">\n";
  // Five bytes a cell is only an estimate that saves reallocations: a cell may take six, as
  // "10000," does, and the string then grows.
  out.reserve(out.size() + tilemap.size() * 5);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      out += std::to_string(uint32_t{tilemap[i]} + 1);
      // Each cell but the very last is followed by a comma, also at the end of a row: a 2 x 2 map
      // of tiles 0 to 3 gives "1,2," and then "3,4".
      if (x + 1 < width || y + 1 < height) out += ',';
    }
    out += '\n';
  }
  out += "</data>\n </layer>\n</map>\n";
  return out;
}

bool tilesetofimage(std::string_view tsx, const std::string& imagefile) {
  const std::string start = std::string(header) + "<tileset " + versions + " name=\"";
  // The closing quote and the width attribute make the file name match to its end, so "a.bmp" does
  // not match "a.bmp2".
  const std::string image = "\n <image source=\"" + xmlescape(imagefile) + "\" width=\"";
  return tsx.substr(0, start.size()) == start && tsx.find(image) != std::string_view::npos;
}

namespace {

// Tiled's corner Wang id: eight colours clockwise from the top edge (top,
// top right, right, bottom right, bottom, bottom left, left, top left), the
// edges 0 in a corner set; colour 1 is land, 2 water.
std::string wangid(int corners) {
  // Picks the corners in Tiled's order: upper right, lower right, lower left, upper left. Corners
  // 1, land at the upper left only, gives "0,2,0,2,0,2,0,1".
  auto at = [corners](int bit) { return (corners & bit) ? "1" : "2"; };
  return std::string("0,") + at(2) + ",0," + at(8) + ",0," + at(4) + ",0," + at(1);
}

// The first tile with these corners, the picture of a colour in Tiled's lists.
int firstwith(const std::vector<int>& corners, int pattern) {
  const auto at = std::find(corners.begin(), corners.end(), pattern);
  return at == corners.end() ? -1 : static_cast<int>(at - corners.begin());
}

std::string tileproperties(const tsxterrain& terrain, int count) {
  std::string out;
  // The shorter of the two bounds the loop, so no id reaches count and passable is not read past
  // its end.
  const int n = std::min(count, static_cast<int>(terrain.passable.size()));
  for (int id = 0; id < n; ++id)
    out += " <tile id=\"" + std::to_string(id) + "\">\n  <properties>\n"
           "   <property name=\"passable\" type=\"bool\" value=\"" +
           (terrain.passable[static_cast<size_t>(id)] ? "true" : "false") + "\"/>\n  </properties>\n </tile>\n";
  return out;
}

std::string wangsets(const tsxterrain& terrain, int count) {
  const int n = std::min(count, static_cast<int>(terrain.corners.size()));
  if (n == 0) return {};
  std::string out = " <wangsets>\n  <wangset name=\"Coast\" type=\"corner\" tile=\"-1\">\n";
  // Pattern 15 is land at all four corners and 0 is water at all four; without such a tile the
  // colour gets tile="-1", no picture.
  out += "   <wangcolor name=\"Land\" color=\"" + xmlescape(terrain.landcolour) + "\" tile=\"" +
         std::to_string(firstwith(terrain.corners, 15)) + "\" probability=\"1\"/>\n";
  out += "   <wangcolor name=\"Water\" color=\"" + xmlescape(terrain.watercolour) + "\" tile=\"" +
         std::to_string(firstwith(terrain.corners, 0)) + "\" probability=\"1\"/>\n";
  for (int id = 0; id < n; ++id) {
    const int c = terrain.corners[static_cast<size_t>(id)];
    // A tile whose corners are not known (-1) gets no wangtile, so it stays out of the set.
    if (c >= 0 && c <= 15)
      out += "   <wangtile tileid=\"" + std::to_string(id) + "\" wangid=\"" + wangid(c) + "\"/>\n";
  }
  out += "  </wangset>\n </wangsets>\n";
  return out;
}

}  // namespace

std::string tsxdocument(const std::string& name, const std::string& imagefile, int count,
                        const tsxterrain& terrain) {
  // Rounds up, so a last row that is only partly filled counts: 11 tiles make 2 rows and an image
  // height of 128.
  const int rows = (count + columns - 1) / columns;
  std::string out = header;
  out += "<tileset " + std::string(versions) + " name=\"" + xmlescape(name) +
         "\" tilewidth=\"64\" tileheight=\"64\" tilecount=\"" + std::to_string(count) +
         "\" columns=\"10\">\n";
  if (!terrain.fingerprint.empty())
    out += std::string(" <properties>\n  <property name=\"") + tiledfingerprintproperty + "\" value=\"" + xmlescape(terrain.fingerprint) +
           "\"/>\n </properties>\n";
  // tilesetofimage looks for this line with its leading space, source first and width next; keep
  // that order.
  out += " <image source=\"" + xmlescape(imagefile) + "\" width=\"" + std::to_string(columns * side) +
         "\" height=\"" + std::to_string(rows * side) + "\"/>\n";
  out += tileproperties(terrain, count);
  out += wangsets(terrain, count);
  out += "</tileset>\n";
  return out;
}

}  // namespace kv
