/*
 * Turns one list of tile descriptions into a tileset picture and into two documents about it, one
 * in XML and one in JSON. A tile's id is its place in the list, and picture and documents take
 * their sizes from the same helpers, so they fit together when a test passes the same list to the
 * calls. No state is shared, and the calls may come in any order.
 */
#include "tsxfixture.h"

#include <array>
#include <cstdlib>

#include "authoring/coastmodel.h"

namespace kvtest {
namespace {

// Both documents repeat these numbers as literal text, so a change here has to be made there too,
// or they describe another grid than the picture has.
constexpr int side = 32, margin = 2, spacing = 1, columns = 5;
using rgb = std::array<int, 3>;
const rgb land = {40, 160, 40}, water = {30, 60, 200}, rock = {120, 80, 40};

// Rounds up to whole rows: 17 tiles give (17 + 4) / 5 = 4 rows, so the documents count 20 tiles.
int rowsof(const std::vector<tsxtilespec>& tiles) { return (static_cast<int>(tiles.size()) + columns - 1) / columns; }
int widthof() { return 2 * margin + columns * side + (columns - 1) * spacing; }
int heightof(int rows) { return 2 * margin + rows * side + (rows - 1) * spacing; }

}  // namespace

std::vector<tsxtilespec> tsxallpatterns() {
  std::vector<tsxtilespec> t;
  for (int p = 0; p < 16; ++p) t.push_back({p});
  t.push_back({-1});
  return t;
}

// A byte holds this up to id 27, which gives 249.
int tsxmark(uint32_t id) { return 60 + 7 * static_cast<int>(id); }

kv::rgbaimage tsxpicture(const std::vector<tsxtilespec>& tiles) {
  kv::rgbaimage picture{widthof(), heightof(rowsof(tiles)), {}};
  // Zero alpha is the start for the margins, the gaps and the spare places of the last row, which
  // the loop below does not reach.
  picture.rgba.assign(static_cast<size_t>(picture.width * picture.height) * 4, 0);
  for (uint32_t id = 0; id < tiles.size(); ++id) {
    const int corners = tiles[id].corners;
    const int ox = margin + static_cast<int>(id % columns) * (side + spacing),
              oy = margin + static_cast<int>(id / columns) * (side + spacing);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        // Twice the distance from the tile's centre, which lies between pixels 15 and 16; doubling
        // keeps it whole. x = 0 gives 31, x = 15 and x = 16 give 1, so the middle is the 8 x 8
        // pixels from 12 to 19.
        const int dx = std::abs(2 * x + 1 - side), dy = std::abs(2 * y + 1 - side);
        const bool middle = dx < 8 && dy < 8;
        rgb c = water;
        int alpha = 255;
        if (corners == -1) {
          c = rock;
          if (!middle && dx < 20 && dy < 20) {
            c = {0, 0, 0};
          } else if (!middle) {
            alpha = 0;
          }
        } else if (corners == -2) {
          alpha = 0;
        } else if (corners == -3) {
          c = rock;
          if (dx > 24 && dy > 24) alpha = 0;
        } else if (corners == -4) {
          c = rock;
        } else if (corners >> ((x >= side / 2) + 2 * (y >= side / 2)) & 1) {
          // The shift is 1 for the right half plus 2 for the lower half: pattern 6 makes the upper
          // right and lower left quarters land.
          c = land;
        }
        if (middle && corners != -2) c = {tsxmark(id), tsxmark(id), tsxmark(id)};
        const size_t p =
            (static_cast<size_t>(oy + y) * static_cast<size_t>(picture.width) + static_cast<size_t>(ox + x)) * 4;
        for (size_t k = 0; k < 3; ++k) picture.rgba[p + k] = static_cast<uint8_t>(c[k]);
        picture.rgba[p + 3] = static_cast<uint8_t>(alpha);
      }
  }
  return picture;
}

std::string tsxdocument(const std::vector<tsxtilespec>& tiles, const std::string& extra) {
  const int rows = rowsof(tiles);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<tileset version=\"1.10\" tiledversion=\"1.10.2\" name=\"coast\" tilewidth=\"32\" "
      "tileheight=\"32\" spacing=\"1\" margin=\"2\" tilecount=\"" +
      std::to_string(rows * columns) + "\" columns=\"5\">\n" + extra + " <image source=\"tiles.png\" width=\"" +
      std::to_string(widthof()) + "\" height=\"" + std::to_string(heightof(rows)) + "\"/>\n";
  for (size_t id = 0; id < tiles.size(); ++id)
    if (tiles[id].probability != 1)
      out +=
          " <tile id=\"" + std::to_string(id) + "\" probability=\"" + std::to_string(tiles[id].probability) + "\"/>\n";
  out +=
      " <wangsets>\n"
      "  <wangset name=\"Coast\" type=\"corner\" tile=\"-1\">\n"
      "   <wangcolor name=\"Land\" color=\"#28a028\" tile=\"-1\" probability=\"1\"/>\n"
      "   <wangcolor name=\"Water\" color=\"#1e3cc8\" tile=\"-1\" probability=\"1\"/>\n";
  for (size_t id = 0; id < tiles.size(); ++id) {
    const int c = tiles[id].corners;
    if (c < 0) continue;
    // A wangid counts colours from 1 in the order listed, so 1 is Land and 2 is Water; the zeros
    // between are the edges, which a corner set leaves unset.
    auto at = [c](int bit) { return std::string(c & bit ? "1" : "2"); };
    out += "   <wangtile tileid=\"" + std::to_string(id) + "\" wangid=\"0," + at(kv::cornerupright) + ",0," +
           at(kv::cornerdownright) + ",0," + at(kv::cornerdownleft) + ",0," + at(kv::cornerupleft) + "\"/>\n";
  }
  return out + "  </wangset>\n </wangsets>\n</tileset>\n";
}

std::string tsjdocument(const std::vector<tsxtilespec>& tiles) {
  const int rows = rowsof(tiles);
  std::string out = "{ \"type\": \"tileset\", \"version\": \"1.10\", \"tiledversion\": \"1.10.2\", \"name\": \"coast\",\n"
                    "  \"tilewidth\": 32, \"tileheight\": 32, \"spacing\": 1, \"margin\": 2, \"columns\": 5,\n"
                    "  \"tilecount\": " + std::to_string(rows * columns) +
                    ", \"image\": \"tiles.png\", \"imagewidth\": " + std::to_string(widthof()) +
                    ", \"imageheight\": " + std::to_string(heightof(rows)) + ",\n  \"tiles\": [";
  // Kept apart from out so that its emptiness tells whether a comma is due before the next entry.
  std::string list;
  for (size_t id = 0; id < tiles.size(); ++id)
    if (tiles[id].probability != 1)
      list += std::string(list.empty() ? "" : ", ") + "{ \"id\": " + std::to_string(id) +
              ", \"probability\": " + std::to_string(tiles[id].probability) + " }";
  out += list + "],\n  \"wangsets\": [{ \"name\": \"Coast\", \"type\": \"corner\", \"tile\": -1,\n"
                "    \"colors\": [{ \"name\": \"Land\", \"color\": \"#28a028\", \"tile\": -1, \"probability\": 1 },\n"
                "               { \"name\": \"Water\", \"color\": \"#1e3cc8\", \"tile\": -1, \"probability\": 1 }],\n"
                "    \"wangtiles\": [";
  list.clear();
  for (size_t id = 0; id < tiles.size(); ++id) {
    const int c = tiles[id].corners;
    if (c < 0) continue;
    auto at = [c](int bit) { return std::string(c & bit ? "1" : "2"); };
    list += std::string(list.empty() ? "" : ",\n      ") + "{ \"tileid\": " + std::to_string(id) + ", \"wangid\": [0, " +
            at(kv::cornerupright) + ", 0, " + at(kv::cornerdownright) + ", 0, " + at(kv::cornerdownleft) + ", 0, " +
            at(kv::cornerupleft) + "] }";
  }
  return out + list + "] }]\n}\n";
}

}  // namespace kvtest
