/*
 * Turns a text description and a painted sheet into a typeplan, and makes the template that shows
 * the expected layout. readtilesetdesc checks the form of each line but not whether the tiles
 * exist, as it does not know the picture. plantileset then checks the picture, places the
 * obstacles, fills the palette, the minimap colours and the passable tiles, and hands the finished
 * plan to checkplan. Mistakes leave as a refusal, with a line number while the text is being read.
 * templatergba and templatedescription describe the same layout and have to change together.
 */
#include "authoring/tileset.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "authoring/coastmodel.h"
#include "authoring/quantize.h"
#include "output/tilesheet.h"
#include "platform/errors.h"

namespace kv {
namespace {

constexpr int firstpainted = 16;  // palette entries 16 to 255 hold the picture's colours
constexpr int minimapentry = 8;   // entries 8 to 15 the minimap colours

// Strips spaces and tabs at both ends; a blank string gives an empty one. Carriage returns are not
// handled here, so readtilesetdesc removes them first.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::string w;
  // The added space ends the last word, so it is pushed like the others. Runs of separators give
  // no empty words.
  for (char c : s + " ") {
    if (c == ' ' || c == '\t' || c == ',') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  return out;
}

// Carries the file name and line for a message, so that the parsers below need just one extra
// argument. It does not return, so code after a failed check may rely on the check having held.
struct lineerror {
  std::string shown;
  int line;
  [[noreturn]] void operator()(const std::string& what) const {
    throw refusal("Файл " + shown + ", строка " + std::to_string(line) + ": " + what);
  }
};

int32_t number(const std::string& s, const lineerror& fail) {
  // Digits alone, so a sign is refused. The limit of six keeps the value at or below 999999, where
  // stoi cannot overflow and the sums of first and count stay small.
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos)
    fail("«" + s + "» — не номер блока (ожидается целое число от 0).");
  return std::stoi(s);
}

// "A-B" or "A": first and count.
std::pair<int32_t, int32_t> range(const std::string& s, const lineerror& fail) {
  // "10-19" gives {10, 10}. A leading or second dash fails in number, which gets an empty string
  // or "2-3". Spaces round the dash work for water and land, but not for passable, whose value is
  // split into words first.
  const size_t dash = s.find('-');
  if (dash == std::string::npos) return {number(s, fail), 1};
  const int32_t a = number(trim(s.substr(0, dash)), fail), b = number(trim(s.substr(dash + 1)), fail);
  if (b < a) fail("в диапазоне «" + s + "» конец меньше начала.");
  return {a, b - a + 1};
}

std::array<uint8_t, 3> colour(const std::string& s, const lineerror& fail) {
  if (s.size() != 7 || s[0] != '#' || s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    fail("«" + s + "» — не цвет (ожидается #RRGGBB).");
  // "#FF8000" gives 0xFF8000; the casts keep the low byte of each shift: 255, 128, 0.
  const auto v = static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16));
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// The four-bit masks with exactly one bit clear: 7 is 0111, 11 is 1011, 13 is 1101 and 14 is 1110.
// They are the bays, with three land corners and one of water.
bool threecorners(int corners) { return corners == 7 || corners == 11 || corners == 13 || corners == 14; }

}  // namespace

std::string typenameproblem(const std::string& value) {
  // The search goes byte by byte through UTF-8, which is enough: the bytes of a multibyte
  // character are all above the ASCII range. The result is just the reason; readtilesetdesc adds
  // the file and line.
  if (!tocp1251(value) || value.empty() || value.find_first_of(" \t{}/=") != std::string::npos)
    return "имя должно быть непустым, без пробелов, «{», «}», «/», «=» и записываться в Windows-1251.";
  return "";
}

std::string typestemproblem(const std::string& value) {
  if (value.empty() || value.size() > 40 ||
      value.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") != std::string::npos)
    return "имя файлов — латинские буквы, цифры, «-» и «_».";
  return "";
}

tilesetdesc readtilesetdesc(const std::vector<uint8_t>& bytes, const std::string& shown) {
  tilesetdesc d;
  bool name = false, files = false, water = false, land = false, coast = false;
  std::string all(bytes.begin(), bytes.end());
  // A UTF-8 byte order mark would otherwise become part of the first key and make it unknown.
  if (all.compare(0, 3, "\xEF\xBB\xBF") == 0) all.erase(0, 3);
  size_t pos = 0;
  // pos goes one past the end after a last line without a newline, which ends the loop. A file
  // that ends in a newline gives one more empty line, which is skipped. line counts skipped lines
  // too, so messages match an editor's numbering.
  for (int line = 1; pos <= all.size(); ++line) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string l = all.substr(pos, end - pos);
    pos = end + 1;
    // A comment is a line that begins with "#", or "#" and a space anywhere:
    // a colour "#RRGGBB" is not one.
    l.erase(std::remove(l.begin(), l.end(), '\r'), l.end());
    // Tested apart from the loop below, which looks for "#" before a blank or the line's end and
    // would miss "#name = x".
    if (!trim(l).empty() && trim(l)[0] == '#') continue;
    for (size_t hash = l.find('#'); hash != std::string::npos; hash = l.find('#', hash + 1))
      if (hash + 1 == l.size() || l[hash + 1] == ' ' || l[hash + 1] == '\t') {
        l.erase(hash);
        break;
      }
    l = trim(l);
    if (l.empty()) continue;
    const lineerror fail{shown, line};
    // The first "=" divides the line, so a later one stays in the value. A repeated key replaces
    // the earlier value, except obstacle, which adds one more.
    const size_t eq = l.find('=');
    if (eq == std::string::npos) fail("нет знака «=» (ожидается «ключ = значение»).");
    const std::string key = trim(l.substr(0, eq)), value = trim(l.substr(eq + 1));
    if (key == "name") {
      const std::string why = typenameproblem(value);
      if (!why.empty()) fail(why);
      d.name = *tocp1251(value);
      name = true;
    } else if (key == "files") {
      const std::string why = typestemproblem(value);
      if (!why.empty()) fail(why);
      d.stem = value;
      files = true;
    } else if (key == "water") {
      std::tie(d.waterfirst, d.watercount) = range(value, fail);
      water = true;
    } else if (key == "land") {
      std::tie(d.landfirst, d.landcount) = range(value, fail);
      land = true;
    } else if (key == "coast") {
      d.coastfirst = number(value, fail);
      coast = true;
    } else if (key == "obstacle") {
      const auto w = words(value);
      // "40 2x1" splits into "40" and "2x1", with x = 1: tile 40, width 2, height 1. Any other
      // number of words gives npos and is refused before w[1] is read.
      const size_t x = w.size() == 2 ? w[1].find('x') : std::string::npos;
      if (x == std::string::npos) fail("препятствие записывается «БЛОК ШxВ», например «40 2x1».");
      d.obstacles.push_back({number(w[0], fail), number(w[1].substr(0, x), fail), number(w[1].substr(x + 1), fail)});
      if (d.obstacles.back().width < 1 || d.obstacles.back().height < 1)
        fail("препятствие должно занимать хотя бы одну клетку.");
    } else if (key == "passable") {
      std::vector<int32_t> tiles;
      for (const std::string& w : words(value)) {
        const auto [first, count] = range(w, fail);
        for (int32_t t = first; t < first + count; ++t) tiles.push_back(t);
      }
      // Set even when the list is empty: "passable =" with no value means no passable tile, not
      // the default.
      d.passable = tiles;
    } else if (key == "minimap") {
      const auto w = words(value);
      if (w.size() != 8) fail("нужно 8 цветов миникарты: вода, вода, суша, суша, берег, берег, препятствие, препятствие.");
      std::array<std::array<uint8_t, 3>, 8> m{};
      for (size_t i = 0; i < 8; ++i) m[i] = colour(w[i], fail);
      d.minimap = m;
    } else {
      fail("неизвестный ключ «" + key + "» (есть: name, files, water, land, coast, obstacle, passable, minimap).");
    }
  }
  // The first missing key in this order is named. obstacle, passable and minimap may be absent.
  const char* missing = !name ? "name" : !files ? "files" : !water ? "water" : !land ? "land" : !coast ? "coast" : nullptr;
  if (missing) throw refusal("Файл " + shown + ": нет ключа «" + missing + "».");
  return d;
}

void checksheetsize(int width, int height) {
  // The upper limit of 6553 rows of ten tiles gives 65530 tiles, so each tile number fits the
  // uint16_t that obstaclesof stores. Whole rows let plantileset divide the height without a
  // remainder.
  if (width != sheetrowbytes || height < tileside || height % tileside != 0 || height > 6553 * tileside)
    throw refusal("Рисунок " + std::to_string(width) + "×" + std::to_string(height) +
                  " точек: нужен лист 640 точек в ширину и целое число рядов блоков по 64 точки.");
}

namespace {

// The obstacles as the description places them on the sheet of rows rows.
std::vector<obstyp> obstaclesof(const tilesetdesc& d, int rows) {
  std::vector<obstyp> out;
  for (const tilesetdesc::obstacleat& o : d.obstacles) {
    const int32_t column = o.tile % sheetcolumns, row = o.tile / sheetcolumns;
    // An obstacle may not wrap to the next row: tile 49 with size 2x1 has column 9, and 9 + 2
    // exceeds 10. The row test also refuses a first tile below the sheet, since the height is at
    // least 1.
    if (column + o.width > sheetcolumns || row + o.height > rows)
      throw refusal("Препятствие с блока " + std::to_string(o.tile) + " размером " + std::to_string(o.width) +
                    "×" + std::to_string(o.height) + " выходит за лист блоков.");
    obstyp shape;
    shape.width = o.width;
    shape.height = o.height;
    // Row by row, one sheet row apart: 43 with size 2x2 gives 43, 44, 53, 54.
    for (int32_t j = 0; j < o.height; ++j)
      for (int32_t i = 0; i < o.width; ++i)
        shape.tiles.push_back(static_cast<uint16_t>(o.tile + j * sheetcolumns + i));
    out.push_back(std::move(shape));
  }
  return out;
}

// The picture reduced to the painted entries of the palette. The picture in
// tile-sheet order is the picture itself: 640 wide, rows from the top.
void quantizesheet(const std::vector<uint8_t>& rgba, int width, int height, typeplan& p) {
  const quantized q = quantizergba(rgba, width, height, 256 - firstpainted);
  p.pixels.resize(q.indices.size());
  // At most 240 colours are asked for, so an index of 0 to 239 becomes 16 to 255 and still fits a
  // byte. The colours below are shifted by the same amount, or pixels and palette would disagree.
  for (size_t i = 0; i < q.indices.size(); ++i) p.pixels[i] = static_cast<uint8_t>(q.indices[i] + firstpainted);
  for (size_t i = 0; i < q.colours.size(); ++i)
    for (size_t c = 0; c < 3; ++c) p.palette[3 * (firstpainted + i) + c] = q.colours[i][c];
}

// The mean colour of the given tiles of the picture (those on the sheet).
std::array<uint8_t, 3> meancolour(const std::vector<uint8_t>& rgba, int width, int32_t tiles,
                                  const std::vector<int32_t>& which) {
  std::array<double, 3> sum{};
  double count = 0;
  for (int32_t t : which) {
    // Tiles off the sheet are left out here instead of refused, since reading them would run past
    // rgba.
    if (t < 0 || t >= tiles) continue;
    const int ox = (t % sheetcolumns) * tileside, oy = (t / sheetcolumns) * tileside;
    for (int y = 0; y < tileside; ++y)
      for (int x = 0; x < tileside; ++x) {
        const size_t at = (static_cast<size_t>(oy + y) * static_cast<size_t>(width) + static_cast<size_t>(ox + x)) * 4;
        for (size_t c = 0; c < 3; ++c) sum[c] += rgba[at + c];
        ++count;
      }
  }
  std::array<uint8_t, 3> out{};
  // With no tile counted the result is black, for example for a type without obstacles. The count
  // is of pixels, so a tile listed twice weighs double. Alpha plays no part.
  for (size_t c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(count > 0 ? std::lround(sum[c] / count) : 0);
  return out;
}

std::vector<int32_t> span(int32_t first, int32_t count) {
  std::vector<int32_t> v;
  for (int32_t t = first; t < first + count; ++t) v.push_back(t);
  return v;
}

// Minimap colours: as given, else the mean colour of each kind of tile and a
// darker one; at palette entries minimapentry on.
void minimapcolours(const tilesetdesc& d, const std::vector<uint8_t>& rgba, int width, int32_t tiles,
                    typeplan& p) {
  std::array<std::array<uint8_t, 3>, 8> minimap{};
  if (d.minimap) {
    minimap = *d.minimap;
  } else {
    // Read from the plan, not the description, so obstaclesof has to run before this.
    std::vector<int32_t> obstacletiles;
    for (const obstyp& o : p.obstacles) obstacletiles.insert(obstacletiles.end(), o.tiles.begin(), o.tiles.end());
    const std::array<std::array<uint8_t, 3>, 4> kinds = {
        meancolour(rgba, width, tiles, span(d.waterfirst, d.watercount)),
        meancolour(rgba, width, tiles, span(d.landfirst, d.landcount)),
        meancolour(rgba, width, tiles, span(d.coastfirst, static_cast<int32_t>(coastpatterns().size()))),
        meancolour(rgba, width, tiles, obstacletiles)};
    // Colours go in pairs, kind k at 2k and 2k + 1, in the order water, land, coast, obstacle. The
    // second is nine tenths of the first: 200 becomes 180.
    for (size_t k = 0; k < 4; ++k) {
      minimap[2 * k] = kinds[k];
      for (size_t c = 0; c < 3; ++c) minimap[2 * k + 1][c] = static_cast<uint8_t>(kinds[k][c] * 9 / 10);
    }
  }
  for (size_t i = 0; i < 8; ++i) {
    p.minicolors[i] = static_cast<uint8_t>(minimapentry + i);
    for (size_t c = 0; c < 3; ++c) p.palette[3 * (minimapentry + i) + c] = minimap[i][c];
  }
}

// Passable: as given, else the land tiles and the coast bays, whose middle is on the beach.
void passability(const tilesetdesc& d, int32_t tiles, typeplan& p) {
  p.passable.assign(static_cast<size_t>(tiles), 0);
  // One flag a tile. A number off the sheet is refused, also when it comes from the default land
  // range or the coast tiles below.
  auto setpassable = [&](int32_t t) {
    if (t < 0 || t >= tiles) throw refusal("Проходимый блок " + std::to_string(t) + " выходит за лист блоков.");
    p.passable[static_cast<size_t>(t)] = 1;
  };
  // A given list replaces the default as a whole; land and bays are not added to it.
  if (d.passable) {
    for (int32_t t : *d.passable) setpassable(t);
    return;
  }
  for (int32_t t = d.landfirst; t < d.landfirst + d.landcount; ++t) setpassable(t);
  const std::vector<int> patterns = coastpatterns();
  // Coast tile coastfirst + c shows pattern c, so the position in coastpatterns is the tile's
  // offset.
  for (size_t c = 0; c < patterns.size(); ++c)
    if (threecorners(patterns[c])) setpassable(d.coastfirst + static_cast<int32_t>(c));
}

}  // namespace

typeplan plantileset(const tilesetdesc& d, const std::vector<uint8_t>& rgba, int width, int height) {
  checksheetsize(width, height);
  // Four bytes a pixel. The steps below index rgba by width and height without further checks, so
  // this has to come first.
  if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    throw refusal("Рисунок неполон.");
  const int rows = height / tileside;
  const int32_t tiles = rows * sheetcolumns;

  typeplan p;
  p.stem = d.stem;
  p.name = d.name;
  p.comments = {d.name + w1251(": сделано командой kvrand make-type из рисунка с блоками.")};
  p.waterfirst = d.waterfirst;
  p.watercount = d.watercount;
  p.landfirst = d.landfirst;
  p.landcount = d.landcount;
  p.coastfirst = d.coastfirst;
  // The order matters from here: minimapcolours reads p.obstacles, and checkplan needs the plan
  // complete.
  p.obstacles = obstaclesof(d, rows);
  quantizesheet(rgba, width, height, p);
  minimapcolours(d, rgba, width, tiles, p);
  passability(d, tiles, p);
  checkplan(p);
  return p;
}

namespace {

// Digits 0-9 in 3 x 5 pixels, a row of three bits each, for the template's labels.
constexpr std::array<std::array<uint8_t, 5>, 10> digits = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};

}  // namespace

std::vector<uint8_t> templatergba() {
  // Filled with 255 so that alpha is opaque from the start; put writes just the three colours.
  std::vector<uint8_t> px(static_cast<size_t>(templatewidth) * templateheight * 4, 255);
  auto put = [&](int x, int y, std::array<uint8_t, 3> c) {
    const size_t at = (static_cast<size_t>(y) * templatewidth + static_cast<size_t>(x)) * 4;
    px[at] = c[0];
    px[at + 1] = c[1];
    px[at + 2] = c[2];
  };
  const std::array<uint8_t, 3> water = {52, 92, 160}, land = {96, 156, 72}, spare = {200, 200, 200},
                               obstacle = {150, 130, 110}, line = {30, 30, 30}, label = {255, 255, 255};
  const std::vector<int> patterns = coastpatterns();
  // Sixty tiles, ten to a row, fill 640 x 384. Tiles 20 to 33 take the patterns in order; 34 to 39
  // keep the spare colour and must not index patterns.
  for (int n = 0; n < 60; ++n) {
    const int ox = (n % sheetcolumns) * tileside, oy = (n / sheetcolumns) * tileside;
    for (int y = 0; y < tileside; ++y)
      for (int x = 0; x < tileside; ++x) {
        std::array<uint8_t, 3> c = spare;
        if (n < 10) c = water;
        else if (n < 20) c = land;
        else if (n < 34) {
          // Land at the corners of the pattern: a quarter disc round each land corner.
          const int corners = patterns[static_cast<size_t>(n - 20)];
          c = water;
          for (int k = 0; k < 4; ++k) {
            // Bit k of the pattern is a corner: 0 upper left, 1 upper right, 2 lower left, 3 lower
            // right. Measured from pixel middles, a radius of half a tile gives each corner half
            // of an edge, so the green of adjoining tiles with the same corner meets.
            const int cx = (k & 1) ? tileside : 0, cy = (k & 2) ? tileside : 0;
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if ((corners >> k & 1) && d < tileside / 2.0) c = land;
          }
        } else if (n >= 40) {
          c = obstacle;
        }
        // Left and upper edges alone, so that adjoining tiles share a grid line one pixel wide.
        if (x == 0 || y == 0) c = line;
        put(ox + x, oy + y, c);
      }
    // The tile number, twice the size of the font, near the upper left corner.
    const std::string s = std::to_string(n);
    for (size_t i = 0; i < s.size(); ++i)
      for (int r = 0; r < 5; ++r)
        for (int b = 0; b < 3; ++b)
          if (digits[static_cast<size_t>(s[i] - '0')][static_cast<size_t>(r)] >> (2 - b) & 1)
            for (int dy = 0; dy < 2; ++dy)
              for (int dx = 0; dx < 2; ++dx)
                put(ox + 4 + static_cast<int>(i) * 8 + b * 2 + dx, oy + 4 + r * 2 + dy, label);
  }
  return px;
}

std::string templatedescription() {
  // Has to pass readtilesetdesc as it stands and match the tiles templatergba draws. The notes
  // after the values are cut off there because a space follows each "#". The obstacles take tiles
  // 40, then 41 and 42, then 43, 44, 53 and 54.
  return "# The tile set of the template: paint the tiles, keep the layout.\n"
         "name = Мой_тип\n"
         "files = mytype\n"
         "water = 0-9        # plain water, all alike at their edges\n"
         "land = 10-19       # plain land, all alike at their edges\n"
         "coast = 20         # 20-33: land at the corners drawn green\n"
         "obstacle = 40 1x1  # an obstacle: first tile, width x height in tiles\n"
         "obstacle = 41 2x1\n"
         "obstacle = 43 2x2\n";
}

}  // namespace kv
