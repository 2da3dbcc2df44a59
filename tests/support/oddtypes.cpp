#include "oddtypes.h"

#include <cstdint>
#include <initializer_list>

#include "testsupport.h"

namespace kvtest {
namespace {

// Tile n of the sheet is painted in palette index 100 + n, colour i being
// red i, green 255 - i, blue 7i mod 256.
constexpr int sheettiles = 20;

uint8_t red(int i) { return static_cast<uint8_t>(i); }
uint8_t green(int i) { return static_cast<uint8_t>(255 - i); }
uint8_t blue(int i) { return static_cast<uint8_t>((7 * i) % 256); }

std::string palette(std::initializer_list<int> minicolors, size_t trailing = 0) {
  std::string p;
  for (int c : minicolors) p += static_cast<char>(c);
  for (int i = 0; i < 256; ++i) p += {char(red(i)), char(green(i)), char(blue(i))};
  return p + std::string(trailing, '\x5a');
}

std::string sheet() {
  std::string bmp = "BM";
  putu32(bmp, 1078 + 640 * 128);
  putu32(bmp, 0);
  putu32(bmp, 1078);
  putu32(bmp, 40);
  putu32(bmp, 640);
  putu32(bmp, 128);
  putu16(bmp, 1);
  putu16(bmp, 8);
  for (int i = 0; i < 6; ++i) putu32(bmp, 0);
  for (int i = 0; i < 256; ++i) bmp += {char(blue(i)), char(green(i)), char(red(i)), 0};
  for (int stored = 0; stored < 128; ++stored) {
    const int tilerow = (127 - stored) / 64;
    for (int x = 0; x < 640; ++x) bmp += static_cast<char>(100 + tilerow * 10 + x / 64);
  }
  return bmp;
}

// Obstacle file words: the count, then width, height and tiles of each shape.
std::string words(std::initializer_list<int> w) {
  std::string out;
  for (int v : w) putu16(out, static_cast<uint16_t>(v));
  return out;
}

const char* const landrules = "8:2\r\n16:2\r\n";
// Straight coasts only: land above, below, left, right.
const char* const coastrules = "3-2:2;7\r\n3-2:64;8\r\n3-2:8;9\r\n3-2:16;9\r\n";

struct spelling {
  std::string name = "";  // UTF-8; empty: no name key at all
  std::vector<std::string> ranges = {"НВБ=0", "ДВБ=4", "НЗБ=4", "ДЗБ=3"};  // UTF-8
  std::string land = landrules;
  std::string shore = coastrules;
  std::string obstacles = words({2, 1, 1, 10, 2, 2, 12, 13, 14, 15});
};

// A type in the usual spelling, CR LF after every line: water 0-3, land 4-6,
// coast 7-9, obstacles of tiles 10-15 unless s says otherwise.
void writetype(const std::string& stem, const spelling& s) {
  const std::string r = "maps/randomizer/";
  std::string nfo;
  if (!s.name.empty()) nfo += "Имя=" + s.name + "\r\n";
  nfo += "Палитра=" + stem + ".pal\r\nЗемлеправ=" + stem + ".land\r\nБерег=" + stem +
         ".shore\r\nПрепятствия=" + stem + ".obs\r\nБлоки=odd\\sheet.bmp\r\nПроходимость=odd\\pass.dat\r\nTileN=20\r\n";
  for (const std::string& k : s.ranges) nfo += k + "\r\n";
  writefile(r + stem + ".nfo", cp(nfo));
  writefile(r + stem + ".pal", palette({10, 11, 20, 21, 30, 31, 40, 41}));
  writefile(r + stem + ".land", s.land);
  writefile(r + stem + ".shore", s.shore);
  writefile(r + stem + ".obs", s.obstacles);
}

}  // namespace

const std::vector<oddtype>& oddtypes() {
  static const std::vector<oddtype> corpus = {
      {"coastobstacle", "Скалы", "a coast tile of a land rule next to shore is an obstacle's tile too", true},
      {"emptyrules", "Пустые", "both rule files hold no bytes", false},
      {"flatobstacles", "Плоские", "obstacles 0 cells wide or high, and words after the last one", false},
      {"lenient", "Вольный", "lenient numbers, comments, unknown keys, a key in other case, mixed line ends", false},
      {"noname", "noname", "no name: the list shows the file's", false},
      {"norules", "Без-правил", "rule files whose only line has no line end: no complete rule", false},
      {"otherclasses", "Прочие", "shore rules for water and land cells, a land rule giving class 3", true},
      {"sharedlandcoast", "Суша-берег", "a coast tile among the land tiles", true},
      {"sharedlandobstacle", "Суша-скала", "an obstacle drawn with a land tile", true},
      {"sharedwatercoast", "Вода-берег", "a coast tile among the water tiles", true},
      {"sharedwaterland", "Вода-суша", "water and land ranges that overlap", true},
      {"sharedwaterobstacle", "Вода-скала", "an obstacle drawn with a water tile", true},
      {"zerocounts", "Нули", "land and water counts of 0: the first tile alone", false},
  };
  return corpus;
}

void writeoddtypes() {
  writefile("maps/odd/sheet.bmp", sheet());
  std::string pass;
  for (int i = 0; i < sheettiles; ++i) pass += static_cast<char>(i < 10 ? 1 : 0);
  writefile("maps/odd/pass.dat", pass);

  // A rock drawn at land cells ringed by shore (a rule for class 2 near 3)
  // and as part of an obstacle.
  writetype("coastobstacle", {.name = "Скалы", .shore = std::string(coastrules) + "2-3:255;13\r\n"});
  writetype("emptyrules", {.name = "Пустые", .land = "", .shore = ""});
  writetype("flatobstacles", {.name = "Плоские", .obstacles = words({3, 0, 3, 2, 0, 1, 1, 11, 777, 778})});
  writetype("noname", {});
  writetype("norules", {.name = "Без-правил", .land = "255:2", .shore = "3-2:255;7"});
  writetype("otherclasses", {.name = "Прочие", .land = "8:2\r\n24:3\r\n",
                             .shore = std::string(coastrules) + "1-2:0;3\r\n2-2:255;6\r\n"});
  writetype("sharedlandcoast", {.name = "Суша-берег", .shore = "3-2:2;5\r\n3-2:64;8\r\n"});
  writetype("sharedlandobstacle", {.name = "Суша-скала", .obstacles = words({1, 1, 1, 4})});
  writetype("sharedwatercoast", {.name = "Вода-берег", .shore = "3-2:2;2\r\n3-2:64;8\r\n"});
  writetype("sharedwaterland", {.name = "Вода-суша", .ranges = {"НВБ=0", "ДВБ=6", "НЗБ=4", "ДЗБ=3"}});
  writetype("sharedwaterobstacle", {.name = "Вода-скала", .obstacles = words({1, 2, 1, 1, 11})});
  writetype("zerocounts", {.name = "Нули", .ranges = {"НВБ=1", "ДВБ=0", "НЗБ=5", "ДЗБ=0"}});

  // Written as someone might by hand: comments inside keys and values, spaces,
  // numbers with signs, hexadecimal and trailing letters, keys the loader
  // does not know, a key in lowercase (ignored), LF, CR LF and a lone CR, a
  // last line without a line end, a palette with bytes after its 776 and
  // minimap colours 2 and 3, which the colour pass tests again.
  const std::string r = "maps/randomizer/";
  writefile(r + "lenient.nfo",
            cp("// written by hand\r\n"
               "Им{the name}я = Воль ный  // free spelling\r\n"
               "Автор=Кто-то\n"
               "Палитра = lenient.pal\r\n"
               "НВБ=$0\r\n"
               "ДВБ= +4 {four}\r\n"
               "НЗ\rБ=0x4\r\n"
               "ДЗБ=3 tiles\r\n"
               "tilen=999\r\n"
               "TileN=20//the sheet's\r\n"
               "Землеправ=lenient.land\r\n"
               "Берег={rules}lenient.shore\r\n"
               "Препятствия=lenient.obs\r\n"
               "Блоки=odd\\sheet.bmp\r\n"
               "Проходимость=odd\\pass.dat"));
  writefile(r + "lenient.pal", palette({2, 3, 3, 2, 30, 31, 40, 41}, 100));
  writefile(r + "lenient.land", std::string(landrules) + " 255 : 2 \r\n");
  writefile(r + "lenient.shore", coastrules);
  writefile(r + "lenient.obs", words({1, 1, 1, 10}));
}

}  // namespace kvtest
