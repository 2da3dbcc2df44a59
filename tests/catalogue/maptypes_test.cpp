/*
 * Checks how map type descriptions under maps/randomizer are read, which names and sizes are
 * refused, and that a written type reads back the same. Tests of the whole load first write small
 * files into a kvtest::workfolder, then call loadmaptypes, mostly through loaded or loaderror, and
 * inspect the list it fills. The readers of palettes, land rules, shore rules and obstacles are
 * also called directly, with inputs built byte by byte. Error cases compare the text of the
 * ioerror and, where the file matters, the path it carries.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/maptypes.h"
#include "catalogue/typefiles.h"
#include "platform/errors.h"
#include "testsupport.h"

using namespace kv;
using kvtest::cp;
using kvtest::putu16;
using kvtest::writefile;
namespace fs = std::filesystem;

namespace {

const fs::path typesdir = "maps/randomizer";

// The map types loaded from the maps folder "maps\".
struct catalogue {
  std::vector<mapsdbtyp> maptypes;
};
int maptypecount(const catalogue& g) { return static_cast<int>(g.maptypes.size()); }

// A description file: UTF-8 lines written as Windows-1251, each ended by CR LF.
void writedesc(const std::string& name, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += cp(l) + "\r\n";
  writefile(typesdir / name, bytes);
}

// Byte i is (7i + 3) mod 256, giving 3, 10, 17 and so on, with byte 37 wrapping to 6. Since 7 is
// odd, values repeat after 256 bytes and no sooner, so a reader that is off by a few bytes yields
// different numbers.
std::string palettebytes(size_t size) {
  std::string b;
  for (size_t i = 0; i < size; ++i) b += static_cast<char>(i * 7 + 3);
  return b;
}

// For loads expected to succeed: an error is not caught here, so it ends the calling test as a
// failure.
catalogue loaded() {
  catalogue g;
  loadmaptypes("maps\\", g.maptypes);
  return g;
}

// The error loadmaptypes ends with; "" when it ends normally.
std::string loaderror(catalogue& g, std::string* path = nullptr) {
  // The list lives in the caller's g, so the types read in spite of an error can still be
  // inspected afterwards. Errors other than ioerror pass through and fail the test.
  try {
    loadmaptypes("maps\\", g.maptypes);
  } catch (const ioerror& e) {
    if (path) *path = e.path();
    return e.what();
  }
  return "";
}

std::vector<std::string> names(const catalogue& g) {
  std::vector<std::string> out;
  for (const mapsdbtyp& t : g.maptypes) out.push_back(toutf8(t.listname));
  return out;
}

}  // namespace

TEST(LoadMapTypes, FullDescriptionInWindows1251) {
  kvtest::workfolder wf;
  // Comments in braces and after // are dropped, a $ marks a hexadecimal number, and the unknown
  // key near the end is passed over without an error. So НВБ=$20 must come out as 32, and the
  // commented НЗБ=999 must not displace 16.
  writedesc("forest.nfo", {
      "{ Лесной набор } Имя = Лесной остров   // показывается в списке",
      "// НЗБ=999 закомментировано",
      "НЗБ = 16 {первая земля}",
      "ДЗБ=4",
      "НВБ=$20",
      "ДВБ=3 // вода",
      "TileN=512",
      "Палитра=forest\\pal.bin",
      "Землеправ=land.txt",
      "Берег=shore.txt",
      "Блоки=tiles\\forest.bmp",
      "Проходимость=forest.pas",
      "Препятствия=obs.dat",
      "Неизвестный=7",
  });
  writefile(typesdir / "forest/pal.bin", palettebytes(776));
  writefile(typesdir / "land.txt", "3:1\r\n5:2\r\n");
  writefile(typesdir / "shore.txt", "2-1:16;100\r\n");
  std::string obs;
  // One obstacle, one tile wide and one high, made of tile 42.
  for (uint16_t w : {1, 1, 1, 42}) putu16(obs, w);
  writefile(typesdir / "obs.dat", obs);

  catalogue g = loaded();
  ASSERT_EQ(maptypecount(g), 1);
  ASSERT_EQ(g.maptypes.size(), 1u);
  const mapsdbtyp& t = g.maptypes[0];
  EXPECT_EQ(t.name, cp("Леснойостров"));  // spaces vanish
  EXPECT_EQ(names(g), std::vector<std::string>{"Леснойостров"});
  EXPECT_EQ(t.sourcefile, "forest.nfo");
  EXPECT_EQ(t.landfirst, 16);
  EXPECT_EQ(t.landrange, 4);
  EXPECT_EQ(t.waterfirst, 32);
  EXPECT_EQ(t.waterrange, 3);
  EXPECT_EQ(t.tilecount, 512);
  // The blocks and passability files are kept as names and not opened by the load: neither exists
  // in this test, yet it succeeds. The backslash stays as written.
  EXPECT_EQ(t.blocksfile, "tiles\\forest.bmp");
  EXPECT_EQ(t.passfile, "forest.pas");
  EXPECT_EQ(t.minicolors[0], 3);
  EXPECT_EQ(t.landrulecount, 2);
  EXPECT_EQ(t.landmask[1], 5);
  EXPECT_EQ(t.shorerulecount, 1);
  EXPECT_EQ(t.shoretile[0], 100);
  ASSERT_EQ(t.obstaclecount, 1);
  EXPECT_EQ(t.obstacles[0].tiles, std::vector<uint16_t>{42});
}

TEST(LoadMapTypes, OnlyANameLeavesEverythingElseEmpty) {
  kvtest::workfolder wf;
  writedesc("a.nfo", {"Имя=Пустой", "имя=Другой", "tilen=5", "ИМЯ=Третий"});
  catalogue g = loaded();
  ASSERT_EQ(maptypecount(g), 1);
  const mapsdbtyp& t = g.maptypes[0];
  EXPECT_EQ(toutf8(t.name), "Пустой");  // the keys in other letter cases do nothing
  EXPECT_EQ(t.tilecount, 0);
  EXPECT_TRUE(t.blocksfile.empty());
  EXPECT_EQ(t.landrulecount, 0);
  EXPECT_EQ(t.shorerulecount, 0);
  EXPECT_EQ(t.obstaclecount, 0);
  EXPECT_TRUE(t.obstacles.empty());
  EXPECT_EQ(t.palette, (std::array<uint8_t, 768>{}));
  EXPECT_EQ(t.minicolors, (std::array<uint8_t, 8>{}));
}

TEST(LoadMapTypes, ListingOrderAndLetterCase) {
  kvtest::workfolder wf;
  // The folders and files in other letter cases are still found.
  const fs::path dir = "Maps/RandomIzer";
  writefile(dir / "b.nfo", cp("Имя=Бэ\r\n"));
  // The palette name differs in case from pal/default.pal in both its folder and its file part, so
  // the lookup has to ignore case at each step of the path.
  writefile(dir / "A.NFO", cp("Имя=А\r\nПалитра=PAL\\Default.PAL\r\n"));
  writefile(dir / "c.Nfo", "");  // no name: listed by its file name
  writefile(dir / "_last.nfo", cp("Имя=Последний\r\n"));
  writefile(dir / "pal/default.pal", palettebytes(776));
  writefile(dir / "notes.txt", cp("Имя=Лишний\r\n"));
  fs::create_directories(dir / "folder.nfo");  // a folder is no map type

  catalogue g = loaded();
  // The order fits names compared in upper case, where the underscore (0x5F) comes after Z (0x5A).
  // Compared in lower case, _last.nfo would come first, as 0x5F is below a (0x61). Plain byte
  // order would put it before b.nfo too.
  EXPECT_EQ(names(g), (std::vector<std::string>{"А", "Бэ", "c", "Последний"}));
  ASSERT_EQ(maptypecount(g), 4);
  ASSERT_EQ(g.maptypes.size(), 4u);
  EXPECT_EQ(g.maptypes[0].sourcefile, "A.NFO");
  EXPECT_EQ(g.maptypes[0].minicolors[1], 10);
  EXPECT_EQ(g.maptypes[2].sourcefile, "c.Nfo");
  EXPECT_TRUE(g.maptypes[2].name.empty());
  EXPECT_EQ(g.maptypes[3].sourcefile, "_last.nfo");
}

TEST(LoadMapTypes, OneListItemPerType) {
  kvtest::workfolder wf;
  writedesc("1.nfo", {"НЗБ=1"});
  writedesc("2.nfo", {"Имя=Первое", "Имя=Второе"});
  writedesc("3.nfo", {"Имя="});
  writedesc("Лес.nfo", {"TileN=3"});
  catalogue g = loaded();
  // A file without an Имя line is listed by its file name, here 1 and Лес. Of two Имя lines the
  // later one wins and still makes one item. An Имя line with nothing after the equals sign counts
  // as a name, so 3.nfo gets an empty item and not "3".
  EXPECT_EQ(names(g), (std::vector<std::string>{"1", "Второе", "", "Лес"}));
  ASSERT_EQ(maptypecount(g), 4);
  EXPECT_EQ(toutf8(g.maptypes[1].name), "Второе");
  EXPECT_EQ(g.maptypes[3].tilecount, 3);
  EXPECT_EQ(toutf8(g.maptypes[3].sourcefile), "Лес.nfo");
}

TEST(LoadMapTypes, NoDescriptionFiles) {
  kvtest::workfolder wf;
  fs::create_directories(typesdir / "only-a-folder.nfo");
  // The round with the folder has to come first, because the second one deletes maps altogether.
  // Both must give an empty list and no error: a missing folder is treated like one without
  // descriptions.
  for (bool withfolder : {true, false}) {
    if (!withfolder) fs::remove_all("maps");
    catalogue g = loaded();
    EXPECT_TRUE(g.maptypes.empty());
    EXPECT_EQ(maptypecount(g), 0);
  }
}

TEST(LoadMapTypes, AtMost255DescriptionFiles) {
  kvtest::workfolder wf;
  for (int i = 0; i < 257; ++i) {
    char name[16];
    // Padding to three digits makes name order equal number order. Of 000 to 256 the first 255 are
    // 000 to 254, so the last entry must be 254.
    std::snprintf(name, sizeof name, "%03d.nfo", i);
    writefile(typesdir / name, "");
  }
  catalogue g = loaded();
  EXPECT_EQ(maptypecount(g), 255);
  ASSERT_EQ(g.maptypes.size(), 255u);
  EXPECT_EQ(g.maptypes[254].listname, "254");
  EXPECT_EQ(g.maptypes[254].sourcefile, "254.nfo");
}

TEST(LoadMapTypes, ATypeReadInPartIsMarkedAndTheScanGoesOn) {
  // The first row fails after НЗБ has been read, the second fails before the name is reached, and
  // the third has no name and falls back to the file name b. Together they show that the list name
  // is found wherever the failing line stands.
  struct row {
    const char* what;
    std::vector<std::string> second;  // the description of the second type
    const char* file;                  // written before the load, when not empty
    size_t size;                       // of that file, of palettebytes
    const char* error;
    const char* path;
    const char* listed;                // the second type's list name
  } rows[] = {
      {"rule file missing", {"Имя=Второй", "НЗБ=7", "Землеправ=missing.txt", "ДЗБ=9"}, "", 0,
       "File not found", "maps/randomizer/missing.txt", "Второй"},
      {"name after the failure", {"Землеправ=missing.txt", "Имя=Второй"}, "", 0, "File not found",
       "maps/randomizer/missing.txt", "Второй"},
      {"palette of 100 bytes", {"Палитра=cut.pal", "НЗБ=7"}, "cut.pal", 100, "Read beyond end of file",
       "maps/randomizer/cut.pal", "b"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    kvtest::workfolder wf;
    writedesc("a.nfo", {"Имя=Первый", "TileN=1"});
    writedesc("b.nfo", r.second);
    writedesc("c.nfo", {"Имя=Третий", "НЗБ=3"});
    // Rows with an empty file name leave the named file missing, which is the failure they need.
    if (*r.file) writefile(typesdir / r.file, palettebytes(r.size));
    catalogue g;
    std::string path;
    // The first error still ends the load, once every type is read.
    EXPECT_EQ(loaderror(g, &path), r.error);
    EXPECT_EQ(path, r.path);
    // c.nfo comes after the broken file, so its presence shows that the error was held back until
    // the scan was over.
    EXPECT_EQ(names(g), (std::vector<std::string>{"Первый", r.listed, "Третий"}));
    ASSERT_EQ(maptypecount(g), 3);
    EXPECT_EQ(g.maptypes[0].tilecount, 1);
    EXPECT_TRUE(g.maptypes[0].unusable.empty());
    EXPECT_EQ(g.maptypes[2].landfirst, 3);
    EXPECT_TRUE(g.maptypes[2].unusable.empty());
    // Nothing of the broken type is kept but its names and why.
    const mapsdbtyp& b = g.maptypes[1];
    // The first row set НЗБ=7 ahead of the failing line; 0 here means that values already read are
    // taken back.
    EXPECT_EQ(b.landfirst, 0);
    EXPECT_EQ(b.sourcefile, "b.nfo");
    // The message carries the list name, while the command at its end takes the file name without
    // .nfo. In the first two rows these differ: Второй and b.
    EXPECT_EQ(b.unusable, std::string("Тип карты «") + r.listed + "» (b.nfo) не загружен: файл " + r.path +
                              " не прочитан (" + r.error + "). Подробнее: kvrand check b");
  }
}

TEST(LoadMapTypes, LimitsMetAreWarned) {
  kvtest::workfolder wf;
  // Numbers keep their low 32 bits, read as signed. 99999999999 less 23 times 4294967296 leaves
  // 1215752191, and 2147483648 becomes -2147483648. The other two draw no warning: -2147483648 is
  // the smallest value that fits, and $FFFFFFFF is a 32-bit pattern that reads as -1.
  writedesc("a.nfo", {"Имя=А", "НЗБ=99999999999", "ДЗБ=-2147483648", "НВБ=$FFFFFFFF", "TileN=2147483648"});
  catalogue g;
  std::vector<std::string> warnings;
  loadmaptypes("maps\\", g.maptypes, &warnings);
  // The lenient rule's readings stay.
  EXPECT_EQ(g.maptypes[0].landfirst, 1215752191);
  EXPECT_EQ(g.maptypes[0].landrange, INT32_MIN);
  EXPECT_EQ(g.maptypes[0].waterfirst, -1);
  EXPECT_EQ(g.maptypes[0].tilecount, INT32_MIN);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "maps/randomizer/a.nfo: число НЗБ=99999999999 не умещается в 32 бита и читается как 1215752191.",
                          "maps/randomizer/a.nfo: число TileN=2147483648 не умещается в 32 бита и читается как -2147483648."}));

  writedesc("a.nfo", {"Имя=А"});
  // With a.nfo there are 257 files, t100 to t355 and one more. The first 255 are a.nfo and t100 to
  // t353, which leaves out t354 and t355, the two that the warning counts.
  for (int i = 0; i < 256; ++i) writefile(typesdir / ("t" + std::to_string(100 + i) + ".nfo"), "");
  // Emptied so that the count below speaks for the second load alone.
  warnings.clear();
  loadmaptypes("maps\\", g.maptypes, &warnings);
  EXPECT_EQ(maptypecount(g), 255);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "maps/randomizer: загружаются только первые 255 файлов описания; не загружены 2, "
                         "первый из них t354.nfo.");
}

TEST(LoadMapTypes, ErrorTextsOfNamedFiles) {
  kvtest::workfolder wf;
  // One byte less than the 776 that a palette needs.
  writefile(typesdir / "short.pal", palettebytes(775));
  // A CR makes the rule reader take one more byte as the LF; here the file ends first, which is a
  // read error and not an unfinished line.
  writefile(typesdir / "cr.txt", "1:2\r");
  std::string obs;
  for (uint16_t w : {2, 1, 1, 5}) putu16(obs, w);  // two announced, one there
  writefile(typesdir / "short.obs", obs);
  // Half of the two-byte count, so the read fails before any shape is reached.
  writefile(typesdir / "odd.obs", std::string("\x01", 1));
  fs::create_directories(typesdir / "afolder");
  struct row {
    const char* line;
    const char* error;
    const char* inpath;
  } rows[] = {
      {"Палитра=none.pal", "File not found", "none.pal"},
      {"Палитра=nodir\\none.pal", "Invalid filename", "none.pal"},
      {"Палитра=short.pal", "Read beyond end of file", "short.pal"},
      {"Палитра=afolder", "File access denied", "afolder"},
      {"Землеправ=none.txt", "File not found", "none.txt"},
      {"Берег=cr.txt", "Read beyond end of file", "cr.txt"},
      {"Берег=nodir\\x.txt", "Invalid filename", "x.txt"},
      {"Препятствия=short.obs", "Read beyond end of file", "short.obs"},
      {"Препятствия=odd.obs", "Read beyond end of file", "odd.obs"},
      {"Препятствия=none.obs", "File not found", "none.obs"},
  };
  // A missing file in an existing folder gives "File not found", while a missing folder on the way
  // gives "Invalid filename". t.nfo is rewritten for each row, so one faulty line is tested at a
  // time.
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    writedesc("t.nfo", {r.line});
    catalogue g;
    std::string path;
    EXPECT_EQ(loaderror(g, &path), r.error);
    EXPECT_NE(path.find(r.inpath), std::string::npos) << path;
  }
}

TEST(CheckMapsRelative, Table) {
  // depth is how many folders below maps the name starts from. Going into a folder adds one, ".."
  // takes one away, and falling below zero at any point refuses the name. With depth 1,
  // sub\..\..\..\pal.bin goes 2, 1, 0, -1 and is refused; without its last ".." it stops at 0 and
  // passes. No files are created, so the verdict rests on the text.
  struct row {
    const char* name;
    int depth;
    bool refused;
  } rows[] = {
      {"pal.bin", 1, false},
      {"sub\\pal.bin", 1, false},
      {"sub/deeper\\pal.bin", 0, false},
      {"..\\pal.bin", 1, false},                 // maps\pal.bin
      {"sub\\..\\..\\pal.bin", 1, false},        // maps\pal.bin
      {".\\.\\pal.bin", 0, false},
      {"", 0, false},
      {"..\\pal.bin", 0, true},
      {"..\\..\\pal.bin", 1, true},
      {"sub\\..\\..\\..\\pal.bin", 1, true},
      {"../../pal.bin", 1, true},
      {"sub\\..\\..\\randomizer\\pal.bin", 0, true},  // climbing out and back is out
      {"\\pal.bin", 1, true},
      {"/etc/passwd", 1, true},
      {"\\\\server\\share\\x", 0, true},
      {"C:pal.bin", 1, true},
      {"c:\\pal.bin", 1, true},
      {"1:pal.bin", 0, false},                   // no drive letter
      {"...\\pal.bin", 0, false},                // an ordinary name
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " depth " + std::to_string(r.depth));
    if (r.refused) {
      // Caught by hand because both the text and the path have to be compared; ADD_FAILURE lets
      // the remaining rows still run.
      try {
        checkmapsrelative(r.name, r.depth);
        ADD_FAILURE() << "not refused";
      } catch (const ioerror& e) {
        EXPECT_STREQ(e.what(), "Invalid filename");
        EXPECT_EQ(e.path(), r.name);
      }
    } else {
      EXPECT_NO_THROW(checkmapsrelative(r.name, r.depth));
    }
  }
}

TEST(LoadMapTypes, NamedFilesStayInsideTheMapsFolder) {
  kvtest::workfolder wf;
  writefile("maps/up.pal", palettebytes(776));
  writefile("outside.pal", palettebytes(776));
  struct row {
    const char* line;
    bool refused;
  } rows[] = {
      {"Палитра=..\\up.pal", false},
      {"Палитра=..\\..\\outside.pal", true},
      {"Землеправ=..\\..\\outside.pal", true},
      {"Берег=\\outside.pal", true},
      {"Препятствия=C:\\outside.pal", true},
      {"Блоки=tiles\\a.bmp", false},
      {"Блоки=..\\outside.pal", true},
      {"Проходимость=randomizer\\..\\..\\outside.pal", true},
      {"Проходимость=..\\Лес.pas", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    writedesc("t.nfo", {r.line});
    catalogue g;
    std::string path;
    EXPECT_EQ(loaderror(g, &path), r.refused ? "Invalid filename" : "");
    if (r.refused) {
      std::string line = r.line;
      EXPECT_EQ(path, line.substr(line.find('=') + 1));  // the name as written, UTF-8
      // A refused name must not stay behind in the type, where later code could still open it.
      EXPECT_TRUE(g.maptypes[0].blocksfile.empty());
      EXPECT_TRUE(g.maptypes[0].passfile.empty());
    }
  }
}

// ---- the files a description names ----

TEST(ReadPalette, SizesAndLayout) {
  kvtest::workfolder wf;
  // 776 is the exact size; with 900 the last 124 bytes are extra and must be ignored.
  for (size_t size : {776u, 900u}) {
    writefile("p.bin", palettebytes(size));
    mapsdbtyp t;
    readpalette(t, "p.bin");
    std::string b = palettebytes(776);
    // The eight minicolors come first in the file, so the palette proper starts at byte 8 and ends
    // at byte 775.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t.minicolors[i], static_cast<uint8_t>(b[i]));
    EXPECT_EQ(t.palette[0], static_cast<uint8_t>(b[8]));      // red of colour 0
    EXPECT_EQ(t.palette[767], static_cast<uint8_t>(b[775]));  // blue of colour 255
  }
  writefile("p.bin", palettebytes(775));
  mapsdbtyp t;
  EXPECT_THROW(readpalette(t, "p.bin"), ioerror);
}

namespace {

// Shared by the land and shore tests, which differ in the number of columns. entries may reach
// past count, to pin down what an unfinished line leaves in the next slot.
struct rulecase {
  const char* name;
  std::string bytes;
  int32_t count;  // -1: "Read beyond end of file"
  std::vector<std::vector<int>> entries;  // entries 0, 1, ... column by column
};

}  // namespace

TEST(ReadLandRules, ByteLoop) {
  // entries: {landmask, landresult}
  const rulecase cases[] = {
      {"two lines CR LF", "3:1\r\n5:2\r\n", 2, {{3, 1}, {5, 2}, {0, 0}}},
      {"unterminated last line", "3:1\r\n5:2\r\n7:3", 2, {{3, 1}, {5, 2}, {7, 0}}},
      {"LF alone runs lines together", "3:1\n5:2\n", 0, {{1, 0}}},
      {"CR alone loses the next first byte", "3:1\r5:2\r\n", 2, {{3, 1}, {0, 2}}},
      {"missing separator", "5\r\n", 1, {{0, 5}}},
      {"separator twice", "3:4:1\r\n", 1, {{4, 1}}},
      {"spaces around numbers", " 3 : 1 \r\n", 1, {{3, 1}}},
      {"empty line", "\r\n", 1, {{0, 0}}},
      {"low bits", "300:70000\r\n", 1, {{44, 4464}}},
      {"CR then CR", "1:2\r\r3:4\r\n", 2, {{1, 2}, {3, 4}}},  // the second CR is the LF
      {"zero bytes: no rules", "", 0, {{0, 0}}},
      {"ends in CR", "3:1\r", -1, {}},
      {"ends in CR after a line", "3:1\r\n\r", -1, {}},
  };
  kvtest::workfolder wf;
  for (const rulecase& c : cases) {
    SCOPED_TRACE(c.name);
    writefile("land.txt", c.bytes);
    mapsdbtyp t;
    t.landmask.fill(9);  // a new read starts from empty tables
    t.landresult.fill(9);
    if (c.count < 0) {
      try {
        readlandrules(t, "land.txt");
        ADD_FAILURE() << "no error";
      } catch (const ioerror& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
      }
      // After a read error the tables are not looked at, so their content in that case is left
      // open.
      continue;
    }
    readlandrules(t, "land.txt");
    EXPECT_EQ(t.landrulecount, c.count);
    for (size_t k = 0; k < c.entries.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(t.landmask[k], c.entries[k][0]);
      EXPECT_EQ(t.landresult[k], c.entries[k][1]);
    }
  }
}

TEST(ReadShoreRules, ByteLoop) {
  // entries: {shoreclass, shorenear, shoremask, shoretile}
  const rulecase cases[] = {
      {"all four columns", "2-1:16;100\r\n", 1, {{2, 1, 16, 100}}},
      {"no ';'", "2-1:16\r\n", 1, {{2, 1, 0, 16}}},
      {"separators in any order", "1:2-3;4\r\n", 1, {{2, 1, 3, 4}}},
      {"a minus is a separator", "-1:2;3\r\n", 1, {{0, 1, 2, 3}}},
      {"unterminated last line", "2-1:16;5\r\n3-2:8", 1, {{2, 1, 16, 5}, {3, 2, 0, 0}}},
      {"LF alone", "2-1:16;5\n3-2:8;6\n", 0, {{5, 2, 8, 0}}},
      {"CR alone", "2-1:16;5\r3-2:8;6\r\n", 2, {{2, 1, 16, 5}, {0, 2, 8, 6}}},
      {"zero bytes: no rules", "", 0, {{0, 0, 0, 0}}},
      {"ends in CR", "2-1:16;5\r", -1, {}},
  };
  kvtest::workfolder wf;
  for (const rulecase& c : cases) {
    SCOPED_TRACE(c.name);
    writefile("shore.txt", c.bytes);
    mapsdbtyp t;
    // Old values that must be gone after the read, as in the row with an empty file, which expects
    // a tile of 0.
    t.shoretile.fill(9);
    if (c.count < 0) {
      EXPECT_THROW(readshorerules(t, "shore.txt"), ioerror);
      continue;
    }
    readshorerules(t, "shore.txt");
    EXPECT_EQ(t.shorerulecount, c.count);
    for (size_t k = 0; k < c.entries.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(t.shoreclass[k], c.entries[k][0]);
      EXPECT_EQ(t.shorenear[k], c.entries[k][1]);
      EXPECT_EQ(t.shoremask[k], c.entries[k][2]);
      EXPECT_EQ(t.shoretile[k], c.entries[k][3]);
    }
  }
}

TEST(ReadRules, AtMost1025RulesNothingWrittenBeyond) {
  kvtest::workfolder wf;
  std::string land, shore;
  for (int i = 0; i < 1024; ++i) {
    land += "3:1\r\n";
    shore += "5-6:7;8\r\n";
  }
  // The 1025th rule, unterminated, still counts as one and lands in entry 1024.
  writefile("land.txt", land + "4");
  mapsdbtyp t;
  readlandrules(t, "land.txt");
  // The 4 met neither a separator nor a CR, so it is stored nowhere and the count stays at the
  // 1024 finished lines. With "4:2" below, the mask is stored but the 2 is still lost.
  EXPECT_EQ(t.landrulecount, 1024);
  EXPECT_EQ(t.landmask[1024], 0);
  writefile("land.txt", land + "4:2");
  readlandrules(t, "land.txt");
  EXPECT_EQ(t.landmask[1024], 4);

  // Lines past the 1025th are dropped, unterminated or not.
  for (const char* tail : {"9:9\r\n9:9\r\n", "9:9\r\n9:9\r\n9:9"}) {
    SCOPED_TRACE(tail);
    mapsdbtyp u;
    // 1024 lines and this one fill entries 0 to 1024. The tail then tries to go further, once with
    // finished lines and once with a line cut off after its separator, since a separator also
    // writes to a table.
    writefile("land.txt", land + "4:2\r\n" + tail);
    readlandrules(u, "land.txt");
    EXPECT_EQ(u.landrulecount, 1025);
    EXPECT_EQ(u.landmask[1024], 4);
    EXPECT_EQ(u.landresult[1024], 2);

    writefile("shore.txt", shore + "1-2:3;4\r\n9-9:9;9\r\n" + tail);
    readshorerules(u, "shore.txt");
    EXPECT_EQ(u.shorerulecount, 1025);
    EXPECT_EQ(u.shoreclass[1024], 1);
    EXPECT_EQ(u.shoretile[1024], 4);
    // Each table is followed by the next: entry 0 of each must be intact.
    EXPECT_EQ(u.shorenear[0], 6);
    EXPECT_EQ(u.shoremask[0], 7);
    EXPECT_EQ(u.shoretile[0], 8);
    // The land rules were read into the same u before the shore rules, so this also shows that the
    // shore read left the land table alone.
    EXPECT_EQ(u.landmask[0], 3);
  }
}

TEST(ReadObstacles, WordsInFileOrder) {
  kvtest::workfolder wf;
  std::string f;
  // The first word is the number of obstacles; then come width, height and width times height
  // tiles for each. Here the first takes 2 x 3 = 6 tiles and the second takes one.
  for (uint16_t w : {2, 2, 3, 11, 12, 21, 22, 31, 32, 1, 1, 0xBEEF, 77}) putu16(f, w);
  writefile("o.dat", f);
  mapsdbtyp t;
  readobstacles(t, "o.dat");
  ASSERT_EQ(t.obstaclecount, 2);
  ASSERT_EQ(t.obstacles.size(), 2u);
  EXPECT_EQ(t.obstacles[0].width, 2);
  EXPECT_EQ(t.obstacles[0].height, 3);
  EXPECT_EQ(t.obstacles[0].tiles, (std::vector<uint16_t>{11, 12, 21, 22, 31, 32}));
  EXPECT_EQ(t.obstacles[1].width, 1);
  EXPECT_EQ(t.obstacles[1].tiles, (std::vector<uint16_t>{0xBEEF}));  // 77 after it is ignored

  std::string zero;
  putu16(zero, 0);
  writefile("z.dat", zero);
  // t still holds two obstacles from the read above, so the empty result shows that a new read
  // replaces them.
  readobstacles(t, "z.dat");
  EXPECT_EQ(t.obstaclecount, 0);
  EXPECT_TRUE(t.obstacles.empty());
}

TEST(ReadObstacles, ShortFileKeepsCountAndShapesTogether) {
  kvtest::workfolder wf;
  std::string good;
  for (uint16_t w : {1, 1, 1, 5}) putu16(good, w);
  writefile("good.dat", good);
  std::string shortone;
  for (uint16_t w : {3, 1, 1, 5}) putu16(shortone, w);  // three announced, one there
  std::string huge;
  for (uint16_t w : {1, 0xFFFF, 0xFFFF, 1}) putu16(huge, w);  // 8 GB announced
  // In order: no count at all, half a count, a list that stops after the first of three shapes,
  // and one shape whose 65535 x 65535 tiles are cut off after the first.
  for (const std::string& bad : {std::string(), std::string("\x01", 1), shortone, huge}) {
    mapsdbtyp t;
    // Gives t one obstacle beforehand, so that a failed read has something to spoil.
    readobstacles(t, "good.dat");
    writefile("bad.dat", bad);
    try {
      readobstacles(t, "bad.dat");
      ADD_FAILURE() << "no error";
    } catch (const ioerror& e) {
      EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
    // Count and list must agree after a failure, as a loop up to obstaclecount would otherwise run
    // past the list. With the empty file and the huge shape nothing complete was read, so the one
    // shape left is the earlier one.
    EXPECT_EQ(t.obstaclecount, 1);
    EXPECT_EQ(t.obstacles.size(), 1u);
  }
}

// ---- writing a map type ----

TEST(WriteMapType, ReadsBackAsWritten) {
  kvtest::workfolder wf;
  // Made ahead because nothing has been written to the types folder yet when writemaptype runs.
  fs::create_directories(typesdir);
  mapsdbtyp t;
  // Without spaces, because reading a description drops them and the name could not come back
  // equal.
  t.name = cp("Проба");
  t.blocksfile = cp("лес\\блоки.bmp");
  t.passfile = "pass.dat";
  for (size_t i = 0; i < t.palette.size(); ++i) t.palette[i] = static_cast<uint8_t>(i * 5 + 1);
  t.minicolors = {1, 2, 3, 4, 5, 6, 7, 250};
  t.landfirst = 16;
  t.landrange = 4;
  t.waterfirst = 0;
  t.waterrange = 3;
  t.tilecount = 60;
  t.landrulecount = 3;
  // 255 here and 65535 below are the largest values one and two bytes hold. The entries not listed
  // are zero, and as whole tables are compared further down, the reader has to leave those at zero
  // too.
  t.landmask = {255, 0, 17};
  t.landresult = {2, 1, 65535};
  t.shorerulecount = 2;
  t.shoreclass = {3, 1};
  t.shorenear = {2, 4};
  t.shoremask = {16, 255};
  t.shoretile = {40, 1000};
  t.obstacles = {{1, 1, {50}}, {3, 2, {51, 52, 53, 54, 55, 56}}};
  // Set by hand to match the list; assigning obstacles does not update it.
  t.obstaclecount = 2;
  // The file name is given apart from the type's name and differs from it in the first letter's
  // case, so sourcefile and name can be told apart below.
  writemaptype("maps\\", cp("проба"), t);

  catalogue g = loaded();
  ASSERT_EQ(maptypecount(g), 1);
  const mapsdbtyp& r = g.maptypes[0];
  EXPECT_EQ(r.name, t.name);
  // listname was not set on t; the load fills it from the name.
  EXPECT_EQ(r.listname, t.name);
  EXPECT_EQ(toutf8(r.sourcefile), "проба.nfo");
  EXPECT_EQ(r.blocksfile, t.blocksfile);
  EXPECT_EQ(r.passfile, t.passfile);
  EXPECT_EQ(r.palette, t.palette);
  EXPECT_EQ(r.minicolors, t.minicolors);
  EXPECT_EQ(std::tie(r.landfirst, r.landrange, r.waterfirst, r.waterrange, r.tilecount),
            std::tie(t.landfirst, t.landrange, t.waterfirst, t.waterrange, t.tilecount));
  EXPECT_EQ(r.landrulecount, 3);
  EXPECT_EQ(r.landmask, t.landmask);
  EXPECT_EQ(r.landresult, t.landresult);
  EXPECT_EQ(r.shorerulecount, 2);
  EXPECT_EQ(r.shoreclass, t.shoreclass);
  EXPECT_EQ(r.shorenear, t.shorenear);
  EXPECT_EQ(r.shoremask, t.shoremask);
  EXPECT_EQ(r.shoretile, t.shoretile);
  ASSERT_EQ(r.obstaclecount, 2);
  EXPECT_EQ(r.obstacles[1].width, 3);
  EXPECT_EQ(r.obstacles[1].height, 2);
  EXPECT_EQ(r.obstacles[1].tiles, t.obstacles[1].tiles);
}
