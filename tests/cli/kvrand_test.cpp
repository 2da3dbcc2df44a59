// kvrand end to end: the built executable run in temporary working folders
// that hold small map types written here.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "catalogue/typefiles.h"
#include "cli/command.h"
#include "output/container.h"
#include "platform/namelock.h"
#include "platform/text.h"
#include "clirun.h"
#include "testsupport.h"

// POSIX leaves this declaration to the program. The tests that spawn kvrand themselves pass it on,
// so that the child gets the environment of the test.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using kvtest::kvrand;
using kvtest::loadpng;
using kvtest::onpath;
using kvtest::runprogram;
using kvtest::runresult;
using kvtest::slurp;

// Palette entry i: red i, green 255 - i, blue 3i mod 256; never the render's grey.
QRgb colour(int i) { return qRgb(i, 255 - i, (3 * i) % 256); }
// What a render paints for a tile number beyond the sheet. No palette entry equals it: colour(128)
// has red 128 but green 127.
const QRgb grey = qRgb(128, 128, 128);
// Ten tiles across and two down at 64 pixels each: 640 = 10 * 64 and 128 = 2 * 64.
constexpr int sheettiles = 20;  // 640 x 128 pixels

// The shared tile sheet and passability table: every pixel of tile n has
// palette index n, so a drawn cell shows which tile it got.
void writesheet() {
  // An 8-bit BMP put together field by field. The pixels start at 1078, after 14 bytes of file
  // header, 40 of info header and 256 palette entries of 4 bytes, so the whole file is 1078 +
  // 81920 = 82998 bytes. A row of 640 bytes is a multiple of four and needs no padding.
  std::string bmp = "BM";
  kvtest::putu32(bmp, 1078 + 640 * 128);
  kvtest::putu32(bmp, 0);
  kvtest::putu32(bmp, 1078);
  kvtest::putu32(bmp, 40);
  kvtest::putu32(bmp, 640);
  kvtest::putu32(bmp, 128);
  kvtest::putu16(bmp, 1);
  kvtest::putu16(bmp, 8);
  // The rest of the info header: compression, image size, the two resolutions and the two colour
  // counts. Zero colours used means all 256 for an 8-bit picture.
  for (int i = 0; i < 6; ++i) kvtest::putu32(bmp, 0);
  for (int i = 0; i < 256; ++i) {
    QRgb c = colour(i);
    // BMP stores a palette entry as blue, green, red and a reserved zero, the reverse of the red,
    // green, blue order that writetype uses for the type's own palette.
    bmp += std::string{char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
  }
  for (int stored = 0; stored < 128; ++stored) {
    // BMP rows are stored bottom up. Stored row 0 is picture row 127, and 127 / 64 = 1 gives it
    // tiles 10 to 19; from stored row 64 on the quotient is 0, which gives tiles 0 to 9.
    int tilerow = (127 - stored) / 64;
    for (int x = 0; x < 640; ++x) bmp += static_cast<char>(tilerow * 10 + x / 64);
  }
  kvtest::writefile("maps/tiles/sheet.bmp", bmp);
  std::string pass;
  // One byte a tile, alternating 0 and 1, so the table is 20 bytes long and both values occur.
  for (int i = 0; i < sheettiles; ++i) pass += static_cast<char>(i % 2);
  kvtest::writefile("maps/tiles/sheet.pas", pass);
}

// A map type in short form, which writetype expands into a kv::mapsdbtyp and its files. A first
// and a range give consecutive tile numbers: summer's land 16 and 4 means tiles 16 to 19. These
// numbers come back in the lines of kvrand types and in several refusals, so a change here has to
// be carried into those expected texts.
struct typespec {
  std::string stem;  // the description file is stem.nfo
  std::string name;  // UTF-8
  int landfirst, landrange, waterfirst, waterrange, tilecount;
  std::vector<std::pair<uint8_t, uint16_t>> landrules;  // mask, class
  // One line of the .shore file: class 3, near 2, mask 255 and tile 3 are written as "3-2:255;3".
  struct shorerule {
    uint8_t cls, near, mask;
    uint16_t tile;
  };
  std::vector<shorerule> shorerules;
  std::vector<kv::obstyp> obstacles;
};

// Two small types whose tiles all lie in the sheet, each kind of cell with
// tiles of its own.
const typespec summer{"summer", "Лето", 16, 4, 10, 4, 20,
                      {{0, 1}, {255, 2}}, {{3, 2, 255, 3}, {3, 1, 0, 1}, {3, 2, 0, 5}},
                      {{1, 1, {8}}}};
// Winter shares summer's sheet and palette but picks other tiles: land 4 and 5, water 14 to 16,
// shore 12, obstacles on 9, 6 and 7. No tile serves two kinds within the type, so it starts
// without the overlap warning. The shared sheet matters to the inspect test, where the presence of
// both types makes a map's type ambiguous.
const typespec winter{"winter", "Зима", 4, 2, 14, 3, 20,
                      {{0, 1}}, {{3, 2, 255, 12}},
                      {{1, 1, {9}}, {2, 1, {6, 7}}}};

// Fills the program's own type record from the short form and has kv::writemaptype write it under
// maps, so the tests read files in the format the program itself produces.
void writetype(const typespec& s) {
  kv::mapsdbtyp t;
  // Type files hold Windows-1251 while the sources are UTF-8, so the name is converted on the way
  // in.
  t.name = kvtest::cp(s.name);
  t.landfirst = s.landfirst;
  t.landrange = s.landrange;
  t.waterfirst = s.waterfirst;
  t.waterrange = s.waterrange;
  t.tilecount = s.tilecount;
  // Type files name their sheet and passability table relative to maps and with a backslash; the
  // program's messages show the same files as maps/tiles/sheet.bmp.
  t.blocksfile = "tiles\\sheet.bmp";
  t.passfile = "tiles\\sheet.pas";
  t.minicolors = {0, 1, 10, 11, 20, 21, 30, 31};
  for (int i = 0; i < 256; ++i) {
    const QRgb c = colour(i);
    // Three bytes an entry, red first. The values come from the same colour() as the sheet's
    // palette, so the pixels of a render can be checked against colour(tile).
    t.palette[3 * i] = static_cast<uint8_t>(qRed(c));
    t.palette[3 * i + 1] = static_cast<uint8_t>(qGreen(c));
    t.palette[3 * i + 2] = static_cast<uint8_t>(qBlue(c));
  }
  for (auto [mask, result] : s.landrules) {
    // The mask is stored before the count goes up, and the next line stores the class at the same
    // index and then raises it. With the increment on this line instead, mask and class would land
    // in different entries.
    t.landmask[static_cast<size_t>(t.landrulecount)] = mask;
    t.landresult[static_cast<size_t>(t.landrulecount++)] = result;
  }
  for (const typespec::shorerule& r : s.shorerules) {
    // The count is taken and raised once, so the four parallel arrays get their values at one
    // index.
    const auto k = static_cast<size_t>(t.shorerulecount++);
    t.shoreclass[k] = r.cls;
    t.shorenear[k] = r.near;
    t.shoremask[k] = r.mask;
    t.shoretile[k] = r.tile;
  }
  t.obstacles = s.obstacles;
  t.obstaclecount = static_cast<int32_t>(s.obstacles.size());
  kv::writemaptype("maps\\", s.stem, t);
}

// maps/randomizer with the given types, the sheet, and an empty workspace.
void makeworkspace(const std::vector<typespec>& types) {
  // maps/randomizer and temp are the two folders a start demands. An empty list of types still
  // gives a folder kvrand accepts as a workspace, only with no type to load.
  fs::create_directories("maps/randomizer");
  fs::create_directories("temp");
  writesheet();
  for (const typespec& t : types) writetype(t);
}

// Only regular files, sorted, so that listings from before and after a run can be compared with
// ==. Folders are left out: a run that made an empty folder would not show here.
std::vector<std::string> filesunder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) names.push_back(e.path().generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

// fs::is_empty throws when temp is missing, so this also requires that the folder itself is still
// there.
bool workspaceempty() { return fs::is_empty("temp"); }

std::string question() {
  // The question asked before a classic save of a map that is not 112 x 112. Off a terminal nobody
  // can answer it, and it becomes the first part of the error.
  return "Vavove: Данная карта не будет работать в QorClassic, т.к. размер отличен от "
         "112х112.\nВсё равно?";
}

// Runs each save mode at the default size of 112 x 112, which the classic format takes without a
// question. The whole of standard output is compared, so both the set of files and their order are
// fixed; after that each format is checked by its size or by marks in its bytes.
TEST(kvrand, EachSaveModeWritesItsFilesAndListsThem) {
  struct modecase {
    std::string mode;
    std::vector<std::string> written;  // in the order they are listed
  };
  const std::vector<modecase> cases = {
      {"compact", {"maps/Random.kvmap"}},
      {"full", {"maps/Random.kvmap"}},
      {"open", {"maps/Random.cfg", "maps/Random.dat", "maps/Random-minimap.bmp"}},
      {"classic", {"maps/Random.wrl"}},
  };
  for (const modecase& c : cases) {
    SCOPED_TRACE(c.mode);
    kvtest::workfolder wf;
    makeworkspace({summer});
    runresult r = kvrand({"generate", "--save", c.mode});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string expected = "seed\t0\n";
    for (const std::string& f : c.written) expected += "wrote\t" + f + "\n";
    EXPECT_EQ(r.out, expected);

    // The preview went with the save, as after "Сохранить".
    std::vector<std::string> files = filesunder("maps");
    for (const std::string& f : c.written)
      EXPECT_NE(std::find(files.begin(), files.end(), f), files.end()) << f;
    EXPECT_FALSE(fs::exists("maps/randomizer/tmpminimap.bmp"));
    EXPECT_TRUE(workspaceempty());

    const std::string sheet = slurp("maps/tiles/sheet.bmp");
    if (c.mode == "compact" || c.mode == "full") {
      std::string kvmap = slurp("maps/Random.kvmap");
      // The container's signature stands at offset 15. Other tests look at the same ten characters
      // to tell a whole map file from a broken one.
      EXPECT_EQ(kvmap.substr(15, 10), "KorvaneDir");
      // Comparing the search result with the mode checks both directions at once: a full map has
      // to hold the sheet's bytes, and a compact one must not.
      EXPECT_EQ(kvmap.find(sheet) != std::string::npos, c.mode == "full");
      EXPECT_EQ(kvmap.find("blocks.bmp") != std::string::npos, c.mode == "full");
    } else if (c.mode == "open") {
      // Two bytes a cell, 25088 in all.
      EXPECT_EQ(fs::file_size("maps/Random.dat"), 2u * 112 * 112);
      // A BMP header with its palette takes 1078 bytes, then one byte a cell follows. 112 is a
      // multiple of four, so no row is padded and the file has 13622 bytes.
      EXPECT_EQ(fs::file_size("maps/Random-minimap.bmp"), 1078u + 112 * 112);
    } else {
      std::string wrl = slurp("maps/Random.wrl");
      // 779 fixed bytes, three bytes a cell and 4097 a tile, which is 64 x 64 pixels and one byte
      // more: 779 + 37632 + 81940 = 120351.
      EXPECT_EQ(wrl.size(), 779u + 3 * 112 * 112 + 4097 * 20);
      // After "WRL" and two more bytes come width and height as little-endian 16-bit numbers, 0x70
      // being 112. The explicit length of 9 is needed because the literal contains zero bytes.
      EXPECT_EQ(wrl.substr(0, 9), std::string("WRL\x01\x00\x70\x00\x70\x00", 9));
    }
  }
}

TEST(kvrand, WithoutSaveThePreviewStaysAndIsListed) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  // A file from an earlier run: the start has to clear it, or the check for an empty temp below
  // would fail.
  kvtest::writefile("temp/leftover", "x");
  runresult r = kvrand({"generate", "--width", "16", "--height", "8"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "seed\t0\nwrote\tmaps/randomizer/tmpminimap.bmp\n");
  // 1078 bytes of header and palette and 128 cells. The width of 16 needs no row padding.
  EXPECT_EQ(fs::file_size("maps/randomizer/tmpminimap.bmp"), 1078u + 16 * 8);
  EXPECT_TRUE(workspaceempty());
}

TEST(kvrand, GenerateShowsProgressOnATerminalOnly) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  const std::vector<std::string> args = {"generate", "--width", "1500", "--height", "1500", "--save", "compact",
                                         "--render", "map.png", "--tile-size", "1"};
  // Not a terminal: nothing on standard error.
  runresult r = kvrand(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "seed\t0\nwrote\tmaps/Random.kvmap\nwrote\tmap.png\n");

  // On a terminal (script gives it one): the stages, each line erased before
  // a result is written, so results stand on lines of their own.
  std::string command = "script -qec '" KV_BIN_DIR "/kvrand";
  // The arguments are joined with bare spaces and put inside single quotes, which works only while
  // none of them holds a space or a quote.
  for (const std::string& a : args) command += " " + a;
  command += "' session.txt </dev/null >/dev/null 2>&1";
  // With -e, script returns the status of the command it ran, so a zero here covers kvrand itself
  // as well as script.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string session = slurp("session.txt");
  EXPECT_NE(session.find("Острова… "), std::string::npos) << session;
  EXPECT_NE(session.find("Сохранение… "), std::string::npos) << session;
  // The carriage return and the erase-to-end-of-line sequence have to stand right before "wrote";
  // otherwise the result would be glued to the remains of a progress line.
  EXPECT_NE(session.find("\r\033[Kwrote\tmaps/Random.kvmap"), std::string::npos) << session;
  EXPECT_NE(session.find("\r\033[Kwrote\tmap.png"), std::string::npos) << session;
}

TEST(kvrand, TypesListsEveryLoadedTypeInListingOrder) {
  kvtest::workfolder wf;
  // Written in the other order: the listing order decides the index.
  makeworkspace({winter, summer});
  runresult r = kvrand({"types"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The columns are the number, the name, the description file, first+range of the land tiles, the
  // same for water, then the counts of land rules, shore rules, obstacles and tiles. Summer has 2
  // land rules, 3 shore rules, 1 obstacle and 20 tiles.
  EXPECT_EQ(r.out,
            "0\tЛето\tsummer.nfo\t16+4\t10+4\t2\t3\t1\t20\n"
            "1\tЗима\twinter.nfo\t4+2\t14+3\t1\t1\t2\t20\n");

  // -C reaches the same folder from elsewhere.
  fs::create_directories("elsewhere");
  // The child inherits the working directory of the test, so changing it here is what makes -C ..
  // necessary. It is changed back before the checks, because the rest of the test counts on the
  // work folder.
  fs::current_path("elsewhere");
  runresult again = kvrand({"-C", "..", "types"});
  fs::current_path("..");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, r.out);
}

TEST(kvrand, TheSameSeedGivesTheSameFiles) {
  kvtest::workfolder wf;
  makeworkspace({summer, winter});
  const std::vector<std::string> outputs = {"maps/Карта.cfg", "maps/Карта.dat",
                                            "maps/Карта-minimap.bmp", "map.png"};
  // Returns standard output together with the bytes of all four files, so comparing two results
  // compares everything a run produced. The type, the size and the name are the same in every
  // call; only the seed arguments differ.
  auto run = [&](const std::vector<std::string>& seedargs) {
    std::vector<std::string> args = {"generate", "--type", "1", "--width", "40", "--height",
                                     "24", "--islands", "5", "--objects", "30", "--name",
                                     "Карта", "--save", "open", "--render", "map.png",
                                     "--tile-size", "4"};
    args.insert(args.end(), seedargs.begin(), seedargs.end());
    runresult r = kvrand(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> contents;
    for (const std::string& f : outputs) contents.push_back(slurp(f));
    return std::make_pair(r.out, contents);
  };

  auto first = run({"--seed", "-5"});
  EXPECT_EQ(first.first.substr(0, 8), "seed\t-5\n");
  EXPECT_EQ(run({"--seed", "-5"}), first);
  // Entry 1 is the .dat file with the tile grid. Looking at it alone shows that another seed
  // changes the map itself and not just some text around it.
  EXPECT_NE(run({"--seed", "6"}).second[1], first.second[1]);

  // The seed printed for a clock seed rebuilds the same map.
  auto clock = run({"--random-seed"});
  // The seed stands between "seed" with its tab, five characters, and the end of the first line.
  // Feeding it back has to give the same printed line too, since the pairs are compared whole.
  std::string seed = clock.first.substr(5, clock.first.find('\n') - 5);
  auto rebuilt = run({"--seed", seed});
  EXPECT_EQ(rebuilt, clock);
}

// A table of failing command lines, each run in a fresh folder, with standard error compared in
// full. Status 2 stands for a usage error, whose text ends with the hint to run --help; status 1
// is for a run that was understood but could not be done.
TEST(kvrand, ErrorsGiveTheirStatusAndMessage) {
  const std::string hint = "\nRun 'kvrand --help' for usage.\n";
  const auto hintof = [](const std::string& command) {
    return "\nRun 'kvrand " + command + " --help' for usage.\n";
  };
  struct errorcase {
    // What the case starts from: a workspace without types, one with summer, or one with summer
    // whose tile sheet has been deleted.
    enum { empty, maps, nosheet } folder;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Several cases sit right on a limit. 2147483648 is one more than a signed 32-bit number holds.
  // 2147483647+2 asks for two seeds, of which the second is already too large. A map of 16384
  // cells a side at the default 64 pixels a tile would give a picture of 16384 * 64 = 1048576
  // points a side.
  const std::vector<errorcase> cases = {
      {errorcase::maps, {"generate", "--width", "12x"}, 2,
       "kvrand: --width: '12x' is not a signed 32-bit decimal integer" + hintof("generate")},
      {errorcase::maps, {"generate", "--seed", "0x10"}, 2,
       "kvrand: --seed: '0x10' is not a signed 32-bit decimal integer" + hintof("generate")},
      {errorcase::maps, {"generate", "--objects", "2147483648"}, 2,
       "kvrand: --objects: '2147483648' is not a signed 32-bit decimal integer" + hintof("generate")},
      // A mistyped command or option names the nearest known one, when one is near.
      {errorcase::maps, {"generate", "--frobnicate"}, 2,
       "kvrand: --frobnicate is not an option of 'kvrand generate'." + hintof("generate")},
      {errorcase::maps, {"generate", "--widht", "5"}, 2,
       "kvrand: --widht is not an option of 'kvrand generate'; did you mean --width?" + hintof("generate")},
      {errorcase::maps, {"generate", "--name", "x", "--seeds=4"}, 2,
       "kvrand: --seeds is not an option of 'kvrand generate'; did you mean --seed?" + hintof("generate")},
      {errorcase::maps, {"batch", "--seeds", "1+2", "--jbos", "2"}, 2,
       "kvrand: --jbos is not an option of 'kvrand batch'; did you mean --jobs?" + hintof("batch")},
      {errorcase::maps, {"generat", "--seed", "4"}, 2,
       "kvrand: 'generat' is not a kvrand command; did you mean 'generate'?" + hint},
      {errorcase::maps, {"-C", ".", "tpyes"}, 2, "kvrand: 'tpyes' is not a kvrand command; did you mean 'types'?" + hint},
      {errorcase::maps, {"frob"}, 2, "kvrand: 'frob' is not a kvrand command." + hint},
      {errorcase::maps, {"--versoin"}, 2, "kvrand: --versoin is not an option of 'kvrand'; did you mean --version?" + hint},
      {errorcase::maps, {"types", "extra"}, 2,
       "kvrand: 'kvrand types' does not take 'extra': it takes options alone" + hintof("types")},
      // Pictures are PNG under a name that says so.
      {errorcase::maps, {"generate", "--render", "x.jpg"}, 2,
       "kvrand: --render: 'x.jpg' is no FILE.png: kvrand draws PNG pictures only" + hintof("generate")},
      {errorcase::maps, {"export", "saved.kvmap", "--tmx", "x.png"}, 2,
       "kvrand: --tmx x.png: the name of a Tiled map ends in .tmx." + hintof("export")},
      {errorcase::maps, {}, 2,
       "kvrand: no command given: kvrand [-C DIR] COMMAND, with COMMAND one of types, init, check, make-type, "
       "generate, inspect, extract, render, export, import, stats, batch, search, sheet, merge" + hint},
      {errorcase::maps, {"generate", "--name", "Map😀"}, 2,
       "kvrand: --name: 'Map😀' holds a character that Windows-1251 cannot hold" + hintof("generate")},
      {errorcase::maps, {"generate", "--tile-size", "0"}, 2,
       "kvrand: --tile-size: '0' is not a whole number of at least 1" + hintof("generate")},
      // Every usage error of a batch or search, before anything is read or built.
      {errorcase::maps, {"batch", "--seeds", "10-1"}, 2,
       "kvrand: --seeds 10-1 is not a range: expected A-B (A not above B) or A+N." + hintof("batch")},
      {errorcase::maps, {"search", "--seeds", "2147483647+2"}, 2,
       "kvrand: --seeds 2147483647+2 goes past the largest seed, 2147483647: its last seed would be "
       "2147483648." + hintof("search")},
      {errorcase::maps, {"batch", "--seeds", "1+5", "--shard", "4/3"}, 2,
       "kvrand: --shard 4/3 is not a shard: expected I/N with 1 <= I <= N <= 1000000." + hintof("batch")},
      {errorcase::maps, {"search", "--seeds", "1+5", "--shard", "1/1000001"}, 2,
       "kvrand: --shard 1/1000001 is not a shard: expected I/N with 1 <= I <= N <= 1000000." + hintof("search")},
      {errorcase::maps, {"search", "--seeds", "1+5", "--where", "land>>3"}, 2,
       "kvrand: --where land>>3 is not a condition: expected NAME>=NUMBER (also <=, >, <, =, !=) with "
       "NAME one of: land, water, islands, lakes, largest, coast, fallbacks, obstacles, passable, "
       "edgeland, smallest, bigislands, parts, reachable." +
           hintof("search")},
      {errorcase::maps, {"search", "--seeds", "1+5", "--where", "land>=nan"}, 2,
       "kvrand: --where land>=nan is not a condition: expected NAME>=NUMBER (also <=, >, <, =, !=) with "
       "NAME one of: land, water, islands, lakes, largest, coast, fallbacks, obstacles, passable, "
       "edgeland, smallest, bigislands, parts, reachable." +
           hintof("search")},
      {errorcase::maps, {"search", "--seeds", "1+5", "--by", "-sea"}, 2,
       "kvrand: --by -sea is not a figure: see 'kvrand stats --help'." + hintof("search")},
      {errorcase::maps, {"batch", "--seeds", "1+2", "--save", "open", "--name", "Одно"}, 2,
       "kvrand: --name has no {seed}: every map of the pack would get the same name." + hintof("batch")},
      {errorcase::empty, {"generate"}, 1,
       "kvrand: Тип карты не загружен: выберите тип карты из списка.\n"},
      // A number beyond the list lists the loaded types, as a name does.
      {errorcase::maps, {"generate", "--type", "1"}, 2,
       "kvrand: --type 1: no map type is loaded at that number. Loaded:\n  0  Лето  (summer.nfo)" +
           hintof("generate")},
      {errorcase::maps, {"generate", "--type", "256"}, 2,
       "kvrand: --type 256: no map type is loaded at that number. Loaded:\n  0  Лето  (summer.nfo)" +
           hintof("generate")},
      {errorcase::maps, {"check", "autumn"}, 2,
       "kvrand: TYPE autumn names no map type: give a list number, a name or a description file "
       "(see 'kvrand types')." + hintof("check")},
      {errorcase::maps, {"generate", "--island-size", "0"}, 1,
       "kvrand: Floating point division by zero.\n"},
      {errorcase::maps, {"-C", "nowhere", "types"}, 1, "kvrand: Invalid filename.\nnowhere\n"},
      {errorcase::nosheet, {"generate", "--render", "x.png"}, 1,
       "kvrand: File not found.\nmaps/tiles/sheet.bmp\n"},
      // Refused before the long generation of a map this large.
      {errorcase::maps,
       {"generate", "--width", "16384", "--height", "16384", "--render", "x.png"},
       1,
       "kvrand: Рисунок 1048576×1048576 точек больше предела в 536870912 точек: уменьшите "
       "--tile-size.\n"},
  };
  for (const errorcase& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    // The joined command line names the failing case in the report, since all cases run through
    // the same checks.
    SCOPED_TRACE(line);
    kvtest::workfolder wf;
    // empty: a workspace without map types.
    makeworkspace(c.folder == errorcase::empty ? std::vector<typespec>{} : std::vector<typespec>{summer});
    // The description file is kept, so the type is still listed and the missing sheet is noticed
    // only when it is needed for drawing.
    if (c.folder == errorcase::nosheet) fs::remove("maps/tiles/sheet.bmp");
    runresult r = kvrand(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    // A usage error leaves standard output empty, so a script reading it never takes part of a
    // refused run for a result.
    if (c.status == 2) {
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST(kvrand, NegativeAndLargeNumbersAreTakenAsGiven) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  // Negative counts reach the core unclamped and make no islands or lakes.
  runresult r = kvrand({"generate", "--width", "8", "--height", "8", "--islands", "-3",
                        "--lakes", "-1", "--objects", "-7", "--save", "open"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<uint8_t> dat = kvtest::readfile("maps/Random.dat");
  for (size_t i = 0; i < dat.size(); i += 2) {
    // Tile numbers are stored low byte first: bytes 13 and 0 give tile 13.
    int tile = dat[i] | dat[i + 1] << 8;
    // With no islands at all only plain water is left, for summer tiles 10 to 13. Had a negative
    // count been turned into some positive one, land or shore tiles would appear here.
    EXPECT_TRUE(tile >= summer.waterfirst && tile < summer.waterfirst + summer.waterrange);
  }
  // A width beyond what the core takes is refused by the core, not by the parser.
  runresult big = kvrand({"generate", "--width", "2147483647"});
  // The value fits in 32 bits, so the parser lets it through. Status 1 instead of 2 shows that the
  // refusal came later; only the prefix of the message is checked.
  EXPECT_EQ(big.status, 1);
  EXPECT_EQ(big.err.substr(0, 8), "kvrand: ");
}

// Checks a render against the .dat file of the same run. Each tile of the test sheet is one flat
// colour, so three pixels a cell are enough to tell which tile was drawn there and whether it
// fills its cell.
TEST(kvrand, RenderDrawsEveryCellWithItsTile) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  const int width = 32, height = 24;
  // 64 is the default and is tested by leaving the option out; 8 goes through the scaled drawing.
  for (int tilesize : {64, 8}) {
    SCOPED_TRACE(tilesize);
    std::vector<std::string> args = {"generate", "--width", std::to_string(width), "--height",
                                     std::to_string(height), "--islands", "6", "--save",
                                     "open", "--render", "пикча.png"};
    if (tilesize != 64) args.insert(args.end(), {"--tile-size", std::to_string(tilesize)});
    runresult r = kvrand(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("wrote\tпикча.png\n"), std::string::npos) << r.out;

    std::string png = slurp("пикча.png");
    // 24 bytes reach to the end of the width and height fields in a PNG's first chunk, so a
    // shorter file cannot be a picture at all.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                   static_cast<int>(png.size()), "PNG"));
    ASSERT_EQ(image.width(), width * tilesize);
    ASSERT_EQ(image.height(), height * tilesize);

    std::vector<uint8_t> dat = kvtest::readfile("maps/Random.dat");
    ASSERT_EQ(dat.size(), size_t{2} * width * height);
    bool sawgrey = false, sawtile = false;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Two bytes a cell, row by row: at width 32, cell (3, 1) starts at byte 2 * (32 + 3) = 70.
        size_t i = 2 * (static_cast<size_t>(y) * width + x);
        int tile = dat[i] | dat[i + 1] << 8;
        QRgb want = tile < sheettiles ? colour(tile) : grey;
        (tile < sheettiles ? sawtile : sawgrey) = true;
        // Tiles are one colour each, so every pixel of the cell shows it.
        for (auto [dx, dy] : {std::pair{0, 0}, {tilesize - 1, tilesize - 1}, {tilesize / 2, 1}})
          ASSERT_EQ(image.pixel(x * tilesize + dx, y * tilesize + dy) & 0xffffff, want & 0xffffff)
              << "cell " << x << "," << y << " tile " << tile;
      }
    }
    // Guards the loop above: it has to have met tiles of the sheet, and none beyond it, since a
    // generated map uses only the tiles of its type.
    EXPECT_TRUE(sawtile);
    EXPECT_FALSE(sawgrey);
  }
  // A saved map with tiles beyond the sheet (no type made it) draws them grey.
  std::vector<uint8_t> dat = kvtest::readfile("maps/Random.dat");
  // Cell 0 becomes tile 20, the first number the 20-tile sheet does not have, and cell 1 becomes
  // 65535, the largest a cell can hold.
  dat[0] = 20;
  dat[1] = 0;
  dat[2] = 0xFF;
  dat[3] = 0xFF;
  kvtest::writefile("maps/Random.dat", dat);
  ASSERT_EQ(kvrand({"render", "maps/Random.cfg", "-o", "beyond.png", "--tile-size", "8"}).status, 0);
  const std::string png = slurp("beyond.png");
  QImage image;
  ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
  // At 8 pixels a tile, point (3, 3) lies in cell 0 and point (11, 5) in cell 1, the two cells
  // that were overwritten.
  EXPECT_EQ(image.pixel(3, 3) & 0xffffff, grey & 0xffffff);
  EXPECT_EQ(image.pixel(11, 5) & 0xffffff, grey & 0xffffff);
}

// Only the width is changed, to 100, while the height stays at the default 112; this is enough for
// the question. The first run goes unanswered and has to leave maps as it was, and the second
// answers with --yes and gets its file.
TEST(kvrand, ClassicOffSizeNeedsYesOffTerminal) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  std::vector<std::string> before = filesunder("maps");
  runresult r = kvrand({"generate", "--width", "100", "--save", "classic"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kvrand: " + question() +
                       "\nНикто не ответил на вопрос, и карта не сохранена: ответ «Да» даёт --yes.\n");
  // Refused before the map is made: nothing written, not even the preview.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(filesunder("maps"), before);
  EXPECT_TRUE(workspaceempty());

  runresult yes = kvrand({"generate", "--width", "100", "--save", "classic", "--yes"});
  ASSERT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(yes.out, "seed\t0\nwrote\tmaps/Random.wrl\n");
  // The same sum as for a full-size world file, with 100 * 112 cells.
  EXPECT_EQ(fs::file_size("maps/Random.wrl"), 779u + 3 * 100 * 112 + 4097 * 20);
}

TEST(kvrand, HelpAndVersionSucceed) {
  kvtest::workfolder wf;
  runresult version = kvrand({"--version"});
  EXPECT_EQ(version.status, 0);
  // Only the name in front is compared, so a new version number does not break the test.
  EXPECT_EQ(version.out.substr(0, 7), "kvrand ");
  runresult help = kvrand({"types", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("index  name  description-file"), std::string::npos);
}

// Runs a shell command line in the current directory, "$KVRAND" standing for the
// tool, with standard input from /dev/null.
runresult shell(const std::string& script) {
  // The redirections are added at the end of the line, so in a script of several commands they
  // apply to the last one. A script therefore has to put kvrand last, with settings such as trap
  // and ulimit before it.
  const std::string line = "KVRAND='" KV_BIN_DIR "/kvrand'; " + script +
                           " </dev/null >kvrand.out 2>kvrand.err";
  runresult r;
  // std::system returns a wait status like waitpid, so it is decoded in the same way, with -1 for
  // a shell that was ended by a signal.
  int wstatus = std::system(line.c_str());
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = slurp("kvrand.out");
  r.err = slurp("kvrand.err");
  fs::remove("kvrand.out");
  fs::remove("kvrand.err");
  return r;
}

// Holds the lock a run takes on its folder, as a second run would.
class heldfolder {
 public:
  // flock belongs to the opened descriptor, so this lock conflicts with one that kvrand takes
  // through its own open of the folder.
  heldfolder() : fd_(open(".", O_RDONLY | O_DIRECTORY)) { EXPECT_EQ(flock(fd_, LOCK_EX), 0); }
  // Closing the only descriptor releases the lock, so the life of the object is the time the
  // folder is held.
  ~heldfolder() { close(fd_); }

 private:
  int fd_;
};

// The lock is held only inside the inner block. The first run has to give up without clearing
// temp, since the files there belong to whoever holds the folder; the same command after the block
// shows that nothing but the lock stood in its way.
TEST(kvrand, ASecondRunInTheSameFolderIsToldItIsBusy) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  kvtest::writefile("temp/piece", "of the first run");
  {
    heldfolder first;
    runresult r = kvrand({"generate", "--save", "compact"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Папка занята"), std::string::npos) << r.err;
    // The first run's workspace is left alone.
    EXPECT_EQ(slurp("temp/piece"), "of the first run");
    EXPECT_FALSE(fs::exists("maps/Random.kvmap"));
  }
  runresult r = kvrand({"generate", "--save", "compact"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists("maps/Random.kvmap"));
}

// Each name is refused for its own reason: a separator, a dot name, an empty name, a control
// character, or its length. The last one has 244 characters, and "-minimap.bmp" adds 12, which
// makes 256, one more than the 255 bytes a file name may have.
TEST(kvrand, NamesAreCheckedBeforeAnythingIsWritten) {
  const std::vector<std::vector<std::string>> cases = {
      {"--name", "a/b", "--save", "compact"}, {"--name", "a\\b", "--save", "full"},
      {"--name", ".", "--save", "open"},      {"--name", "..", "--save", "classic", "--yes"},
      {"--name", "", "--save", "compact"},    {"--name", "a\nb", "--save", "open"},
      {"--name", "a\tb", "--save", "compact"},
      // Too long once the open mode's "-minimap.bmp" is added.
      {"--name", std::string(244, 'n'), "--save", "open"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1]);
    kvtest::workfolder wf;
    makeworkspace({summer});
    std::vector<std::string> before = filesunder("maps");
    std::vector<std::string> line = {"generate"};
    line.insert(line.end(), args.begin(), args.end());
    runresult r = kvrand(line);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // 26 characters are the first line of the message with its line break; the line after it,
    // which quotes the name, differs from case to case.
    EXPECT_EQ(r.err.substr(0, 26), "kvrand: Invalid filename.\n");
    EXPECT_EQ(filesunder("maps"), before);  // not even a preview bitmap
  }
}

TEST(kvrand, LongNamesUpToTheFileSystemLimitAreSaved) {
  struct namecase {
    std::string mode, name, file;
  };
  // Names that just fit in 255 bytes: 249 + 6 for ".kvmap" and 243 + 12 for "-minimap.bmp" both
  // give 255. The Cyrillic name counts in bytes as well, 124 letters of two bytes each, so 248 + 6
  // = 254.
  const std::string n249(249, 'n'), n243(243, 'o');
  std::string zh;
  for (int i = 0; i < 124; ++i) zh += "Ж";  // 248 bytes in UTF-8
  for (const namecase& c : {namecase{"compact", n249, n249 + ".kvmap"},
                            namecase{"open", n243, n243 + "-minimap.bmp"},
                            namecase{"full", zh, zh + ".kvmap"}}) {
    SCOPED_TRACE(c.mode);
    kvtest::workfolder wf;
    makeworkspace({summer});
    runresult r = kvrand({"generate", "--name", c.name, "--save", c.mode});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file("maps/" + c.file));
    EXPECT_TRUE(workspaceempty());
    // The temporary name has to fit too: had it been built by adding to a name that is already at
    // the limit, it could not have been created.
    for (const auto& e : fs::directory_iterator("maps"))
      EXPECT_EQ(e.path().filename().string().find(".kvtmp"), std::string::npos);
  }
}

TEST(kvrand, AFullDiskLeavesNoPartOfThePreview) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  // Files above 64 KiB fail with "Disk full"; the preview of 512 x 512 is 263 KiB.
  runresult r = shell("trap '' XFSZ; ulimit -f 64; \"$KVRAND\" generate --width 512 --height 512");
  // With SIGXFSZ ignored, which a child keeps across exec, a write past the limit fails with an
  // error instead of ending the process. That lets kvrand report it and exit with an ordinary
  // status 1.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("kvrand: Disk full.\n"), std::string::npos) << r.err;
  // symlink_status does not follow links, so even a dangling link left at the preview's name would
  // count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status("maps/randomizer/tmpminimap.bmp")));
  for (const auto& e : fs::directory_iterator("maps/randomizer"))
    EXPECT_EQ(e.path().filename().string().find(".kvtmp"), std::string::npos);
}

TEST(kvrand, AFullDiskDuringASaveLeavesTheOlderMapWhole) {
  // Files above 64 KiB fail: the preview of 200 x 200 (40 KiB) is written,
  // every saved form (80 KiB of tile grid and more) is not.
  for (const std::string mode : {"compact", "full", "open", "classic"}) {
    SCOPED_TRACE(mode);
    kvtest::workfolder wf;
    makeworkspace({summer});
    // The files of all four modes are put there in every round, so a failed save is also seen not
    // to touch the files of the other modes.
    const std::vector<std::string> older = {"maps/Random.kvmap", "maps/Random.wrl", "maps/Random.cfg",
                                            "maps/Random.dat", "maps/Random-minimap.bmp"};
    // Each file holds its own name, so that a mix-up between two of them during the restore would
    // be noticed.
    for (const std::string& f : older) kvtest::writefile(f, "older " + f);
    // --yes answers the size question of the classic mode, which would otherwise stop the run
    // before it writes anything.
    runresult r = shell("trap '' XFSZ; ulimit -f 64; \"$KVRAND\" generate --width 200 --height 200 "
                        "--yes --save " + mode);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kvrand: Disk full.\n"), std::string::npos) << r.err;
    for (const std::string& f : older) EXPECT_EQ(slurp(f), "older " + f);
    for (const auto& e : fs::directory_iterator("maps")) {
      const std::string name = e.path().filename().string();
      // Both kinds of leftovers are looked for: .kvtmp names a new file not yet in place, .kvold
      // an older one moved aside.
      EXPECT_TRUE(name.find(".kvtmp") == std::string::npos && name.find(".kvold") == std::string::npos)
          << name;  // no temporary left behind
    }
  }
}

TEST(kvrand, TemporariesLeftByAKilledRunGoAtTheNextStart) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  kvtest::writefile("maps/.kvtmp0", "half a map");
  kvtest::writefile("maps/randomizer/.kvtmp0", "half a preset");
  // types makes no map, so the clearing has to be part of the start and not of a save. Leftovers
  // are looked for in both folders that take output.
  runresult r = kvrand({"types"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists("maps/.kvtmp0"));
  EXPECT_FALSE(fs::exists("maps/randomizer/.kvtmp0"));
}

TEST(kvrand, SpecialFilesNeverBlockAndADanglingLinkHidesNoType) {
  kvtest::workfolder wf;
  makeworkspace({summer, winter});
  // Opening a FIFO for reading normally waits for a writer, and here there never is one.
  ASSERT_EQ(mkfifo("maps/randomizer/fifo.nfo", 0644), 0);
  fs::create_symlink("gone.nfo", "maps/randomizer/dangling.nfo");
  // timeout turns a run that would wait forever into a failure of this test.
  runresult r = shell("timeout 60 \"$KVRAND\" types");
  EXPECT_EQ(r.status, 0) << r.err;
  // One line each for summer and winter: neither the FIFO nor the link is listed, and neither ends
  // the listing early.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;

  // A FIFO as the tile sheet is refused, not waited on.
  fs::remove("maps/tiles/sheet.bmp");
  ASSERT_EQ(mkfifo("maps/tiles/sheet.bmp", 0644), 0);
  // The full mode has to read the sheet to pack it into the map, which is why this run meets the
  // FIFO.
  r = shell("timeout 60 \"$KVRAND\" generate --save full");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("kvrand: File access denied.\nmaps/tiles/sheet.bmp"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists("maps/Random.kvmap"));
}

// kvrand check on copies of the bundled types: it only reads, reports each
// type, and its exit status says whether there are errors.
void copybundled() {
  // Works on a copy, since the tests that use it go on to damage single files.
  fs::copy(fs::path(KV_SOURCE_DIR) / "data" / "maps", "maps", fs::copy_options::recursive);
}

// Removes the first occurrence of a line. The caller passes the line with its own line end, so
// that no empty line stays behind. A failed ASSERT returns from this helper only, and the calling
// test goes on.
void dropline(const fs::path& p, const std::string& line) {
  std::string s = slurp(p);
  const size_t at = s.find(line);
  ASSERT_NE(at, std::string::npos);
  s.erase(at, line.size());
  kvtest::writefile(p, s);
}

TEST(kvrand, CheckReportsEachTypeAndOnlyReads) {
  kvtest::workfolder wf;
  copybundled();
  kvtest::writefile("maps/randomizer/tmpminimap.bmp", std::string("x"));  // start-up would delete it
  runresult clean = kvrand({"check"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.out,
            "maps/randomizer/temperate.nfo: type 0 \"Умеренный\": no problems\n"
            "maps/randomizer/winter.nfo: type 1 \"Зимний\": no problems\n");
  EXPECT_TRUE(fs::exists("maps/randomizer/tmpminimap.bmp"));

  // An LF-only rule file in one type: an error there, the other still checked.
  std::string land = slurp("maps/randomizer/winter.land");
  // Removing every carriage return leaves LF alone at the end of each line, which is why the
  // message counts 161 of 161 lines.
  land.erase(std::remove(land.begin(), land.end(), '\r'), land.end());
  kvtest::writefile("maps/randomizer/winter.land", land);
  runresult broken = kvrand({"check"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.out.find("temperate.nfo: type 0 \"Умеренный\": no problems\n"), std::string::npos);
  EXPECT_NE(broken.out.find("maps/randomizer/winter.land:1: error: Землеправ: 161 of 161 lines end "
                            "with LF alone"),
            std::string::npos)
      << broken.out;
  EXPECT_NE(broken.out.find("\n    -> save the file with Windows line ends"), std::string::npos);
  // The status covers only the types that were asked for, so naming the undamaged one gives 0
  // although the other is still broken.
  EXPECT_EQ(kvrand({"check", "Умеренный"}).status, 0);

  runresult json = kvrand({"check", "--json", "1"});
  EXPECT_EQ(json.status, 1);
  // rfind with position 0 can match only at the start, so this is a test for a prefix. The index 1
  // shows that the type keeps its number in the full list even when it is checked alone.
  EXPECT_EQ(json.out.rfind("{\"types\":[{\"index\":1,", 0), 0u) << json.out;

  // There are only types 0 and 1. A TYPE that matches nothing is a usage error with status 2,
  // apart from the 1 that reports problems found.
  runresult unknown = kvrand({"check", "9"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("TYPE 9 names no map type"), std::string::npos);
}

TEST(kvrand, CheckSheetMarksEveryMask) {
  kvtest::workfolder wf;
  copybundled();
  // Takes away the rule for mask 1, so that one cell of the sheet has to show a gap. The status
  // below is still 0: a missing shore rule is no error to check.
  dropline("maps/randomizer/temperate.shore", "3-2:1;12\r\n");
  runresult r = kvrand({"check", "0", "--sheet", "cover.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("wrote\tcover.png\n"), std::string::npos);
  QImage sheet("cover.png");
  // Sixteen masks in a row, each in a cell 108 pixels wide.
  ASSERT_EQ(sheet.width(), 16 * 108);
  // The frame of mask m starts at column m mod 16, row m div 16 of 108-pixel cells.
  auto frame = [&](int m) { return sheet.pixel((m % 16) * 108 + 3, (m / 16) * 108 + 3); };
  EXPECT_EQ(frame(0), qRgb(0, 0, 0));
  EXPECT_EQ(frame(1), qRgb(0xe0, 0x20, 0x20));  // its rule dropped: water
  EXPECT_EQ(frame(2), qRgb(0x2e, 0x9d, 0x32));  // a coast tile
  EXPECT_EQ(frame(24), qRgb(0x90, 0x90, 0x90)); // made land
  // The sheet shows one type, and two are loaded here, so leaving out the TYPE is a usage error.
  EXPECT_EQ(kvrand({"check", "--sheet", "both.png"}).status, 2);
  EXPECT_FALSE(fs::exists("both.png"));
}

TEST(kvrand, MakeTypeFromTheTemplateLoadsAndGenerates) {
  kvtest::workfolder wf;
  fs::create_directories("maps/randomizer");
  fs::create_directories("temp");
  runresult tpl = kvrand({"make-type", "--template", "mine.png"});
  ASSERT_EQ(tpl.status, 0) << tpl.err;
  // The description takes the name of the picture with .txt in place of .png.
  EXPECT_EQ(tpl.out, "wrote\tmine.png\nwrote\tmine.txt\n");
  QImage image("mine.png");
  // 640 x 384 is ten tiles across and six down, the 60 tiles that the types line reports further
  // on.
  EXPECT_EQ(image.width(), 640);
  EXPECT_EQ(image.height(), 384);

  runresult made = kvrand({"make-type", "mine.txt", "mine.png"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find("wrote\tmaps/randomizer/mytype.nfo\n"), std::string::npos) << made.out;
  EXPECT_EQ(kvrand({"check"}).status, 0);
  runresult types = kvrand({"types"});
  // Land 10 to 19 and water 0 to 9, with 161 land rules, 94 shore rules, 3 obstacles and 60 tiles.
  // This line fixes the content of the template, so a change to the template changes it.
  EXPECT_EQ(types.out, "0\tМой_тип\tmytype.nfo\t10+10\t0+10\t161\t94\t3\t60\n");
  runresult gen = kvrand({"generate", "--seed", "3", "--save", "compact"});
  EXPECT_EQ(gen.status, 0) << gen.err;

  EXPECT_EQ(kvrand({"make-type"}).status, 2);
  EXPECT_EQ(kvrand({"make-type", "mine.txt"}).status, 2);
  // The description stands in for the picture: the file exists and can be read, so the refusal has
  // to come from its content not being PNG.
  runresult notpng = kvrand({"make-type", "mine.txt", "mine.txt"});
  EXPECT_EQ(notpng.status, 1);
  EXPECT_NE(notpng.err.find("PNG"), std::string::npos) << notpng.err;
}

// Replaces the first from (UTF-8, written as Windows-1251) in a file.
void replacein(const fs::path& p, const std::string& from, const std::string& to) {
  // The file is read as raw bytes, and both texts go through kvtest::cp first; a Cyrillic key in
  // UTF-8 would never be found in a Windows-1251 file. Lengths are taken from the converted text
  // for the same reason, one byte a letter instead of two.
  std::string s = slurp(p);
  const size_t at = s.find(kvtest::cp(from));
  ASSERT_NE(at, std::string::npos) << from;
  s.replace(at, kvtest::cp(from).size(), kvtest::cp(to));
  kvtest::writefile(p, s);
}

// Breaks summer in one way at a time and checks the whole effect: every command that makes maps
// gives the same refusal and writes nothing, types leaves summer out but keeps winter at number 1,
// check reports an error, and winter still makes a map.
TEST(kvrand, ABrokenTypeIsRefusedWhereMapsAreMadeAndTheOthersWork) {
  struct brokencase {
    const char* what;
    // Called only after the work folder is entered and filled, because the paths in it are
    // relative to the current directory.
    std::function<void()> make;  // breaks summer
    const char* why;             // a part of the refusal
  };
  const fs::path types = "maps/randomizer";
  // The expected reasons carry the numbers of the broken type. With НВБ=-5 and a range of 4 the
  // water tiles are -5 to -2; with ДЗБ=6 the land runs from 16 to 21 on a sheet whose last tile is
  // 19; and the passability table of 12 bytes is set against a TileN of 20.
  const std::vector<brokencase> cases = {
      {"palette missing", [&] { fs::remove(types / "summer.pal"); },
       "не загружен: файл maps/randomizer/summer.pal не прочитан (File not found)"},
      {"palette cut to 100 bytes", [&] { fs::resize_file(types / "summer.pal", 100); },
       "maps/randomizer/summer.pal не прочитан (Read beyond end of file)"},
      {"shore rules removed", [&] { fs::remove(types / "summer.shore"); },
       "maps/randomizer/summer.shore не прочитан (File not found)"},
      {"TileN 0", [&] { replacein(types / "summer.nfo", "TileN=20", "TileN=0"); }, "TileN is 0"},
      {"negative water tiles", [&] { replacein(types / "summer.nfo", "НВБ=10", "НВБ=-5"); },
       "the plain water tiles -5 to -2"},
      {"land tiles beyond the sheet", [&] { replacein(types / "summer.nfo", "ДЗБ=4", "ДЗБ=6"); },
       "the plain land tiles 16 to 21 are not all tiles of the sheet"},
      {"shore tile beyond the sheet", [&] { replacein(types / "summer.shore", "3-2:255;3", "3-2:255;20"); },
       "the tile 20 is beyond the sheet's 20 tiles"},
      {"passability table too short", [&] { fs::resize_file("maps/tiles/sheet.pas", 12); },
       "holds 12 bytes, TileN is 20"},
  };
  for (const brokencase& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    makeworkspace({summer, winter});
    // Both types share sheet.pas, so cutting it short would break winter too, and the checks at
    // the end need winter whole.
    if (std::string(c.what) == "passability table too short") {
      // Winter gets a table of its own, so that only summer's is short.
      fs::copy_file("maps/tiles/sheet.pas", "maps/tiles/winter.pas");
      replacein(types / "winter.nfo", "tiles\\sheet.pas", "tiles\\winter.pas");
    }
    c.make();
    // Taken after the damage, so the listing includes it and only what the commands do can make a
    // difference.
    const std::vector<std::string> before = filesunder("maps");

    // Every command that makes a map refuses it with the same text, which
    // names the type, the file at fault and where to learn more.
    const std::vector<std::vector<std::string>> refused = {
        {"generate", "--type", "summer", "--save", "classic", "--yes"},
        {"generate", "--type", "0"},
        {"stats", "--type", "Лето"},
        {"batch", "--type", "0", "--seeds", "1+2", "--save", "compact", "--name", "p{seed}"},
        {"search", "--type", "0", "--seeds", "1+3", "--where", "land>=0"},
    };
    std::string text;
    for (const auto& args : refused) {
      SCOPED_TRACE(args[0]);
      const runresult r = kvrand(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.rfind("kvrand: Тип карты «Лето» (summer.nfo) ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Подробнее: kvrand check summer\n"), std::string::npos) << r.err;
      // The first command's message becomes the pattern that the others have to repeat word for
      // word, whatever their own options.
      if (text.empty()) text = r.err;
      EXPECT_EQ(r.err, text);
    }
    EXPECT_EQ(filesunder("maps"), before);  // nothing written, no preview

    // The list leaves it out, keeping every other type's number.
    const runresult listed = kvrand({"types"});
    EXPECT_EQ(listed.status, 0);
    // Summer's line is missing, yet winter is still 1. Numbers stored in scripts thus keep their
    // meaning when another type breaks.
    EXPECT_EQ(listed.out.rfind("1\tЗима\twinter.nfo\t", 0), 0u) << listed.out;
    // substr(8) drops "kvrand: " from the refusal; types gives the same sentence again with the
    // type's number in front.
    EXPECT_EQ(listed.err, "kvrand: 0: " + text.substr(8));
    // kvrand check tells more, by the name the refusal gives.
    EXPECT_EQ(kvrand({"check", "summer"}).status, 1);

    const runresult other = kvrand({"generate", "--type", "winter", "--save", "classic", "--yes"});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_TRUE(fs::exists("maps/Random.wrl"));
  }
}

TEST(kvrand, ATypeWhoseTilesServeSeveralKindsMakesItsMapsAndSaysSoOnce) {
  kvtest::workfolder wf;
  makeworkspace({summer, winter});
  // An obstacle drawn with summer's coast tile 5.
  kvtest::writefile("maps/randomizer/summer.obs", std::string("\x01\x00\x01\x00\x01\x00\x05\x00", 8));
  // The full text of the warning. It is a warning and no refusal: generate has to end with status
  // 0 in every mode with exactly this on standard error.
  const std::string warning =
      "kvrand: предупреждение: Тип карты «Лето» (summer.nfo) рисует одними тайлами клетки разных видов: 5 "
      "(берега и препятствия). Карты делаются и сохраняются как обычно; только чтение карты по её тайлам "
      "(классы клеток при экспорте в Tiled, kvrand import) не различает такие клетки и считает их клетками "
      "первого вида в порядке вода, суша, берег, препятствие. Подробнее: kvrand check summer\n";
  for (const char* mode : {"compact", "full", "open", "classic"}) {
    SCOPED_TRACE(mode);
    const runresult made = kvrand({"generate", "--type", "summer", "--save", mode, "--yes", "--name", mode});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, warning);
    // Each mode has its own extension. The saved map has to be readable for inspect even though
    // tile 5 stands for two kinds of cell.
    const runresult inspected = kvrand({"inspect", std::string("maps/") + mode + (std::string(mode) == "classic" ? ".wrl" : std::string(mode) == "open" ? ".cfg" : ".kvmap")});
    EXPECT_EQ(inspected.status, 0) << inspected.err;
  }
  // Once for a pack of maps, not once a map.
  const runresult pack = kvrand({"batch", "--type", "0", "--seeds", "1+3", "--save", "compact", "--name", "p{seed}"});
  EXPECT_EQ(pack.status, 0) << pack.err;
  // Equal first and last positions mean that the text occurs at most once; the next line rules out
  // that both are npos. Three maps are made, so a warning for each would show.
  EXPECT_EQ(pack.err.find(warning), pack.err.rfind(warning));
  EXPECT_NE(pack.err.find(warning), std::string::npos) << pack.err;
  EXPECT_TRUE(fs::exists("maps/p3.kvmap"));
  // Another type says nothing; check tells the overlap as a warning.
  EXPECT_EQ(kvrand({"stats", "--type", "winter"}).err, "");
  const runresult checked = kvrand({"check", "summer"});
  // An overlap counts as a warning, so check ends with 0 while still naming the tile, the shore
  // rule and the obstacle.
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_NE(checked.out.find("warning: tile 5 is both a coast tile (shore rule 3) and a tile of obstacle 0"),
            std::string::npos) << checked.out;
}

TEST(kvrand, TypesOfOneNameAreToldApartByNumberOrFile) {
  kvtest::workfolder wf;
  makeworkspace({summer, winter});
  // Gives winter summer's name. The files and numbers still differ, and these are what remains to
  // tell the two apart.
  replacein("maps/randomizer/winter.nfo", "Имя=Зима", "Имя=Лето");
  const std::string told = "kvrand: предупреждение: maps/randomizer: у типов summer.nfo, winter.nfo одно имя «Лето»: "
                           "по имени их не различить, выбирайте их по номеру или файлу описания.\n";
  const runresult byname = kvrand({"generate", "--type", "Лето"});
  // A name that fits two types is a usage error that lists both candidates, rather than a silent
  // choice of the first.
  EXPECT_EQ(byname.status, 2);
  EXPECT_EQ(byname.err.rfind(told + "kvrand: --type Лето names 2 map types; give the list number or the "
                                    "description file instead:\n  0  Лето  (summer.nfo)\n  1  Лето  (winter.nfo)\n",
                             0),
            0u) << byname.err;
  EXPECT_FALSE(fs::exists("maps/Random.kvmap"));
  // The description file without and with its extension, and the list number: each way picks
  // winter. The warning about the shared name comes every time, although the choice itself is
  // clear.
  for (const char* type : {"winter", "1", "winter.nfo"}) {
    const runresult r = kvrand({"generate", "--type", type, "--name", "w"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, told);
  }
  const runresult checked = kvrand({"check"});
  EXPECT_NE(checked.out.find("maps/randomizer/winter.nfo: warning: the name Лето is also the name of "
                             "maps/randomizer/summer.nfo"),
            std::string::npos) << checked.out;

  // make-type gives no second type a name in use, unless told to.
  ASSERT_EQ(kvrand({"make-type", "--template", "mine.png"}).status, 0);
  std::string desc = slurp("mine.txt");  // UTF-8, as the template writes it
  // replacein would not work here, since it looks for Windows-1251 text and this description is
  // UTF-8.
  desc.replace(desc.find("name = Мой_тип"), std::string("name = Мой_тип").size(), "name = Лето");
  kvtest::writefile("mine.txt", desc);
  const runresult refused = kvrand({"make-type", "mine.txt", "mine.png"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Тип карты с именем «Лето» уже есть (maps/randomizer/summer.nfo)"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists("maps/randomizer/mytype.nfo"));
  // --force also covers a name in use: the type is made although summer has the same name.
  EXPECT_EQ(kvrand({"make-type", "mine.txt", "mine.png", "--force"}).status, 0);
  EXPECT_TRUE(fs::exists("maps/randomizer/mytype.nfo"));
}

TEST(kvrand, LimitsOfTheCatalogueAreWarnedOnceAtStartUp) {
  kvtest::workfolder wf;
  makeworkspace({summer, winter});
  // 4294967299 is 2 to the power 32 plus 3, so its low 32 bits are 3, the value winter had before.
  // The type therefore still loads with the same tiles and only the warning shows the difference.
  replacein("maps/randomizer/winter.nfo", "ДВБ=3", "ДВБ=4294967299");
  // Stats on summer warn about winter's file, so the warning belongs to loading the list and not
  // to the type in use.
  const runresult r = kvrand({"stats", "--type", "0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "kvrand: предупреждение: maps/randomizer/winter.nfo: число ДВБ=4294967299 не "
                   "умещается в 32 бита и читается как 3.\n");
  // The number keeps the lenient rule's reading; check calls it an error.
  EXPECT_NE(kvrand({"types"}).out.find("1\tЗима\twinter.nfo\t4+2\t14+3\t"), std::string::npos);
  const runresult checked = kvrand({"check", "winter"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("ДВБ: the number 4294967299 does not fit in 32 bits and is read as 3"),
            std::string::npos) << checked.out;

  // Description files beyond the 255 the list holds.
  for (int i = 0; i < 254; ++i) kvtest::writefile("maps/randomizer/t" + std::to_string(1000 + i) + ".nfo", "");
  // 254 more description files with the two there make 256. The names t1000 to t1253 sort after
  // summer and before winter, so winter is number 256 and the only one left out.
  const runresult full = kvrand({"stats", "--type", "summer"});
  EXPECT_EQ(full.status, 0) << full.err;
  EXPECT_NE(full.err.find("kvrand: предупреждение: maps/randomizer: загружаются только первые 255 "
                          "файлов описания; не загружены 1, первый из них winter.nfo.\n"),
            std::string::npos) << full.err;
  const runresult all = kvrand({"check"});
  EXPECT_NE(all.out.find("maps/randomizer/winter.nfo: error: the description file is number 256 in the "
                         "listing; only the first 255 are loaded"),
            std::string::npos);
}

TEST(kvrand, MakeTypeReplacesNoFilesUnasked) {
  kvtest::workfolder wf;
  fs::create_directories("maps/randomizer");
  fs::create_directories("temp");
  ASSERT_EQ(kvrand({"make-type", "--template", "mine.png"}).status, 0);
  ASSERT_EQ(kvrand({"make-type", "mine.txt", "mine.png"}).status, 0);
  // Kept to compare with after --force, which has to put the same description back.
  const std::string nfo = slurp("maps/randomizer/mytype.nfo");

  // Any one of its files there already: nothing is written, they are named.
  for (const char* existing : {"maps/randomizer/mytype.nfo", "maps/mytype/pass.dat"}) {
    SCOPED_TRACE(existing);
    // Every file of the type is removed first, so that exactly one stands in the way: once in
    // maps/randomizer, once in the type's own folder under maps.
    fs::remove_all("maps/mytype");
    for (const char* ext : {".nfo", ".pal", ".land", ".shore", ".obs"})
      fs::remove(std::string("maps/randomizer/mytype") + ext);
    kvtest::writefile(existing, "someone else's");
    const runresult r = kvrand({"make-type", "mine.txt", "mine.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Only the file that is really there is named, on a line of its own below the heading.
    EXPECT_EQ(r.err, std::string("kvrand: Файлы типа карты уже есть, ничего не записано (--force заменит их):\n  ") +
                         existing + "\n");
    EXPECT_EQ(slurp(existing), "someone else's");
    // The palette would be one of the files written, so its absence shows that the check for
    // existing files runs before the first write.
    EXPECT_FALSE(fs::exists("maps/randomizer/mytype.pal"));
  }
  const runresult forced = kvrand({"make-type", "mine.txt", "mine.png", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(slurp("maps/randomizer/mytype.nfo"), nfo);
  // All seven of them listed.
  const runresult again = kvrand({"make-type", "mine.txt", "mine.png"});
  EXPECT_EQ(again.status, 1);
  // One heading line and one line for each of the seven files make eight line breaks.
  EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 8) << again.err;
}

// The statistics of winter serve as the fingerprint of the choice: each way of naming the type has
// to give the same text, and summer another one. The description file is matched without regard to
// letter case.
TEST(kvrand, TypeByNumberNameOrFileName) {
  kvtest::workfolder wf;
  makeworkspace({summer, winter});
  const std::string byname = kvrand({"stats", "--type", "Зима"}).out;
  EXPECT_NE(byname.find("seed\t0\n"), std::string::npos);
  EXPECT_EQ(kvrand({"stats", "--type", "1"}).out, byname);
  EXPECT_EQ(kvrand({"stats", "--type", "WINTER.nfo"}).out, byname);
  EXPECT_NE(kvrand({"stats", "--type", "0"}).out, byname);

  runresult unknown = kvrand({"generate", "--type", "Осень"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err,
            "kvrand: --type Осень: no map type of that name is loaded. Loaded:\n  0  Лето  (summer.nfo)\n"
            "  1  Зима  (winter.nfo)\nRun 'kvrand generate --help' for usage.\n");
  EXPECT_FALSE(fs::exists("maps/randomizer/tmpminimap.bmp"));
  // What a refusal quotes reaches the terminal with its control characters
  // written out, so it can send no escape sequence.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"generate", "--type", "\x1b[31mred"},
        std::vector<std::string>{"search", "--seeds", "0+2", "--where", "land>=\x1b]0;x\x07"}}) {
    const runresult r = kvrand(args);
    EXPECT_EQ(r.status, 2);
    // The raw escape byte must not appear anywhere in the message, and the next line requires its
    // written form \x1B in its place.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\\x1B"), std::string::npos) << r.err;
  }
}

TEST(kvrand, StatsTellWhatTheMapIsLike) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  runresult r = kvrand({"stats", "--width", "30", "--height", "20", "--seed", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names;
  // Collects the first column of each line. The step to the next line relies on the output ending
  // with a line break: at the last one, at becomes the size and the loop ends.
  for (size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1)
    names.push_back(r.out.substr(at, r.out.find('\t', at) - at));
  EXPECT_EQ(names, (std::vector<std::string>{"seed", "width", "height", "cells", "land", "water",
                                             "islands", "lakes", "largest", "coast", "fallbacks",
                                             "obstacles", "passable", "edgeland", "smallest",
                                             "bigislands", "parts", "reachable", "partshares"}));
  // 30 x 20 cells.
  EXPECT_NE(r.out.find("cells\t600\n"), std::string::npos);
  runresult json = kvrand({"stats", "--width", "30", "--height", "20", "--seed", "4", "--json"});
  EXPECT_EQ(json.out.rfind("{\"seed\":4,\"width\":30,\"height\":20,\"cells\":600,", 0), 0u) << json.out;
  // Nothing is written: no preview, no map.
  EXPECT_FALSE(fs::exists("maps/randomizer/tmpminimap.bmp"));
  EXPECT_TRUE(workspaceempty());
}

TEST(kvrand, SymmetryMaskAndMarginShapeTheLand) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  // Takes one value out of the stats output. The search text begins with a line break, so "land"
  // does not match inside "edgeland"; the value starts at + name.size() + 2, past the line break,
  // the name and the tab. The first line, seed, has no line break before it and cannot be read
  // this way. A missing name gives "?".
  auto figure = [](const std::string& out, const std::string& name) {
    const size_t at = out.find("\n" + name + "\t");
    return at == std::string::npos ? std::string("?") : out.substr(at + name.size() + 2, out.find('\n', at + 1) - at - name.size() - 2);
  };
  // A quarter turn needs a square map; an unknown symmetry is a usage error.
  runresult r = kvrand({"generate", "--width", "30", "--height", "20", "--symmetry", "rotate90"});
  // The name rotate90 is known, and it only fails to fit a 30 x 20 map, so the status is 1. An
  // unknown symmetry or a negative margin is a usage error with 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("rotate90"), std::string::npos) << r.err;
  EXPECT_EQ(kvrand({"stats", "--symmetry", "diagonal"}).status, 2);
  EXPECT_EQ(kvrand({"stats", "--margin", "-1"}).status, 2);
  // Symmetric halves have equal land.
  r = kvrand({"stats", "--width", "40", "--height", "40", "--seed", "3", "--symmetry", "rotate90"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The figure measures how far the parts differ in land, so 0.00 means that they have equal
  // shares.
  EXPECT_EQ(figure(r.out, "parts"), "0.00") << r.out;
  // The border keeps the edge free of land.
  r = kvrand({"stats", "--width", "40", "--height", "40", "--seed", "3", "--islands", "60", "--margin", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(figure(r.out, "edgeland"), "0");
  // A mask whose left half is light: land there, water on the right.
  QImage mask(8, 8, QImage::Format_ARGB32);
  mask.fill(qRgb(0, 0, 0));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) mask.setPixel(x, y, qRgb(250, 250, 250));
  ASSERT_TRUE(mask.save("mask.png"));
  // A count of -1 makes no islands and no lakes, so the land comes from the mask alone. The 8 x 8
  // mask is stretched over the 40 x 40 map, and its four light columns become the left half.
  r = kvrand({"stats", "--width", "40", "--height", "40", "--islands", "-1", "--lakes", "-1", "--objects", "0",
              "--mask", "mask.png", "--parts", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Half of the map is land, and with two parts all of it lies in the first: 100.00 and 0.00.
  EXPECT_EQ(figure(r.out, "land"), "50.00") << r.out;
  EXPECT_EQ(figure(r.out, "partshares"), "100.00 0.00") << r.out;
  // Anything but a PNG is refused before a map is made.
  std::ofstream("notes.png") << "not a picture";
  // The file is named .png but holds text, so the refusal has to look at the content.
  r = kvrand({"generate", "--mask", "notes.png", "--save", "compact"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("PNG"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("maps/Random.kvmap"));
}

TEST(kvrand, SheetDrawsTheMinimapsOfTheSeedsInAGrid) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  // 3+5 means the seeds 3 to 7. Five pictures in three columns take two rows, the second one not
  // full.
  runresult r = kvrand({"sheet", "--seeds", "3+5", "--width", "30", "--height", "20", "--thumb", "60",
                        "--columns", "3", "--show", "land,parts", "-o", "sheet.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "wrote\tsheet.png\n");
  QImage sheet("sheet.png");
  ASSERT_FALSE(sheet.isNull());
  // 3 columns of 17 characters (6 pixels each) and 6 pixels each side; 2
  // rows of 60 pixels of minimap and 3 lines of text.
  EXPECT_EQ(sheet.width(), 3 * (17 * 6 + 12));
  // A row is 60 pixels of minimap, 30 of text and two margins of 6, so 102, and two rows make 204.
  EXPECT_EQ(sheet.height(), 2 * (60 + 6 + 3 * 10 + 6));
  // Seeds from search's lines and from JSON give the same seeds' sheets.
  std::ofstream("hits.txt") << "# picked\nseed=5\tland=30\n\n9\n";
  std::ofstream("hits.json") << "{\"hits\":[{\"seed\":5,\"land\":30},{\"seed\": 9}]}";
  // The comment line and the empty line of hits.txt are skipped, and a seed may stand as "seed=5"
  // with other fields after it or as a bare number. That leaves seeds 5 and 9, the same two as in
  // the JSON file.
  ASSERT_EQ(kvrand({"sheet", "--seeds-file", "hits.txt", "-o", "a.png"}).status, 0);
  ASSERT_EQ(kvrand({"sheet", "--from-json", "hits.json", "-o", "b.png"}).status, 0);
  ASSERT_EQ(kvrand({"sheet", "--seeds", "5+1", "-o", "c.png"}).status, 0);
  EXPECT_EQ(slurp("a.png"), slurp("b.png"));
  EXPECT_NE(slurp("a.png"), slurp("c.png"));
  // Two cells next to each other, each 128 pixels of minimap by default and 12 of margin: 280.
  EXPECT_EQ(QImage("a.png").width(), 2 * (128 + 12));
  // No seeds, or a line without one, is refused.
  EXPECT_EQ(kvrand({"sheet", "-o", "d.png"}).status, 2);
  std::ofstream("bad.txt") << "5\nland=3\n";
  // The second line of bad.txt has a field but no seed. The whole file is refused, although its
  // first line alone would do.
  r = kvrand({"sheet", "--seeds-file", "bad.txt", "-o", "d.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists("d.png"));
}

// A pack made by two jobs has to hold the same maps as single runs with the same seeds and
// settings. 7+4 stands for the seeds 7 to 10, and the output and the manifest list them in the
// order of the seeds.
TEST(kvrand, BatchEqualsSingleRunsAndWritesItsManifest) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  runresult r = kvrand({"batch", "--seeds", "7+4", "--jobs", "2", "--width", "24", "--height",
                        "16", "--name", "Карта-{seed}", "--save", "open", "--manifest", "pack.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "seed\t7\twrote\tmaps/Карта-7.cfg\tmaps/Карта-7.dat\tmaps/Карта-7-minimap.bmp");
  EXPECT_NE(r.out.find("wrote\tpack.csv\n"), std::string::npos);
  const std::string manifest = slurp("pack.csv");
  EXPECT_EQ(manifest.substr(0, manifest.find('\n')),
            "seed,name,status,files,width,height,cells,land,water,islands,lakes,largest,coast,"
            "fallbacks,obstacles,passable,edgeland,smallest,bigislands,parts,reachable");
  // One heading line and four rows.
  EXPECT_EQ(std::count(manifest.begin(), manifest.end(), '\n'), 5);
  EXPECT_NE(manifest.find("\n10,Карта-10,wrote,maps/Карта-10.cfg;maps/Карта-10.dat;"), std::string::npos);

  std::vector<std::string> batch;
  // The grids of the pack are read before the single runs start, so that nothing those write can
  // change what they are compared with.
  for (int seed = 7; seed < 11; ++seed) batch.push_back(slurp("maps/Карта-" + std::to_string(seed) + ".dat"));
  for (int seed = 7; seed < 11; ++seed) {
    // Each single run saves under the same name and replaces the one before, so its grid is
    // compared at once.
    runresult one = kvrand({"generate", "--seed", std::to_string(seed), "--width", "24", "--height",
                            "16", "--name", "Один", "--save", "open"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(slurp("maps/Один.dat"), batch[static_cast<size_t>(seed - 7)]) << seed;
  }

  // Again: the maps are there and kept.
  runresult again = kvrand({"batch", "--seeds", "7-8", "--width", "24", "--height", "16", "--name",
                            "Карта-{seed}", "--save", "open"});
  // These eleven characters end in "kept": without --force a second pack leaves whole maps of the
  // first alone.
  EXPECT_EQ(again.out.substr(0, 11), "seed\t7\tkept");
}

// Ends a long pack with SIGTERM and checks that it winds up in order: every map on disk is whole,
// no temporary is left, and the manifest agrees with the files.
TEST(kvrand, AStoppedBatchLeavesNoHalfWrittenFile) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  const std::string exe = KV_BIN_DIR "/kvrand";
  // The program is spawned here directly, since kvrand() would wait for its end and leave no
  // chance to send a signal. The program path comes first as argv[0], and data() of the non-const
  // strings needs no cast.
  std::vector<std::string> args = {exe, "batch", "--seeds", "0+100000", "--jobs", "2", "--save",
                                   "compact", "--manifest", "pack.json"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "kvrand.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "kvrand.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Stopped once a few maps are there, in the middle of writing others.
  for (int i = 0; i < 600 && filesunder("maps").size() < 10; ++i) usleep(50'000);
  // The loop above polls every 50 ms, at most 600 times, which is 30 seconds. Its file count
  // includes the sheet and the type files, so ten files mean only a few maps.
  kill(pid, SIGTERM);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ASSERT_TRUE(WIFEXITED(wstatus));
  // kvrand handles the signal and exits by itself with 130, the status it also gives for Ctrl-C.
  EXPECT_EQ(WEXITSTATUS(wstatus), 130);

  size_t maps = 0;
  for (const auto& e : fs::directory_iterator("maps")) {
    // maps also holds the randomizer and tiles folders, which are no maps.
    if (!e.is_regular_file()) continue;
    const std::string name = e.path().filename().string();
    EXPECT_EQ(e.path().extension(), ".kvmap") << name;  // no temporary left behind
    EXPECT_EQ(slurp(e.path()).substr(15, 10), "KorvaneDir") << name;
    ++maps;
  }
  EXPECT_GE(maps, 1u);
  // Fewer than asked for shows that the pack was really cut short and had not simply finished
  // before the signal.
  EXPECT_LT(maps, 100000u);
  // The manifest lists exactly the maps made.
  const std::string manifest = slurp("pack.json");
  // The JSON manifest has one opening brace for each map, so counting braces counts its entries.
  EXPECT_EQ(static_cast<size_t>(std::count(manifest.begin(), manifest.end(), '{')), maps);
  EXPECT_NE(slurp("kvrand.err").find("stopped after"), std::string::npos);
}

TEST(kvrand, APackEndedByAnErrorListsWhatItMadeAndWritesItsManifest) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  // The fourth map cannot be saved: a folder stands at its name.
  fs::create_directories("maps/Random-3.kvmap");
  // One job makes the seeds in order, so exactly 0, 1 and 2 are done when seed 3 fails. --force
  // lets the pack replace files, so the folder at the name is not taken for an existing map to
  // keep or refuse.
  runresult r = kvrand({"batch", "--seeds", "0+8", "--jobs", "1", "--width", "24", "--height", "16",
                        "--save", "compact", "--force", "--manifest", "pack.csv"});
  EXPECT_EQ(r.status, 1);
  // The manifest is still written and listed, although the run ends with an error.
  EXPECT_EQ(r.out,
            "seed\t0\twrote\tmaps/Random-0.kvmap\nseed\t1\twrote\tmaps/Random-1.kvmap\n"
            "seed\t2\twrote\tmaps/Random-2.kvmap\nwrote\tpack.csv\n");
  EXPECT_NE(r.err.find("after 3 of 8 maps"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("maps/Random-3.kvmap"), std::string::npos) << r.err;
  const std::string manifest = slurp("pack.csv");
  // One heading line and the rows of the three maps made.
  EXPECT_EQ(std::count(manifest.begin(), manifest.end(), '\n'), 4);
  EXPECT_NE(manifest.find("\n2,Random-2,wrote,maps/Random-2.kvmap,24,16,"), std::string::npos) << manifest;
}

TEST(kvrand, AManifestThatCannotTakeItsRowsEndsThePackAndTheOlderOneStays) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  // Stands for the manifest of an earlier pack and has to survive, since the new one cannot be
  // completed.
  kvtest::writefile("pack.csv", "older");
  runresult r;
  {
    // Files of at most 8 KiB: the rows fill that long before the pack ends.
    kvtest::filesizelimit limit(8192);
    // The limit object lives only in this block. The child started inside it inherits the limit,
    // and the test's own writes and reads after it are free of it again.
    r = kvrand({"batch", "--seeds", "0+400", "--width", "12", "--height", "12", "--manifest", "pack.csv"});
  }
  EXPECT_EQ(r.status, 1);
  // One line for each seed the pack finished. How many fit in 8 KiB is left open: the test only
  // asks for some but not all, and for the message to give the same number.
  const auto listed = std::count(r.out.begin(), r.out.end(), '\n');
  EXPECT_GT(listed, 0);
  EXPECT_LT(listed, 400);
  EXPECT_NE(r.err.find("after " + std::to_string(listed) + " of 400 maps"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pack.csv"), std::string::npos) << r.err;
  EXPECT_EQ(slurp("pack.csv"), "older");
  // Compares with the start of the name, position 0: no file beginning with .kvtmp may remain.
  for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().filename().string().rfind(".kvtmp", 0), 0u);
}

// Plays the part of a reader that leaves early. kvrand has to notice the closed pipe, stop the
// pack, still write the manifest for the maps it made, and exit with a status of its own instead
// of being ended by the signal.
TEST(kvrand, AClosedStandardOutputEndsAPackWithItsManifestWritten) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  const std::string exe = KV_BIN_DIR "/kvrand";
  std::vector<std::string> args = {exe, "batch", "--seeds", "0+2000", "--jobs", "2", "--width", "24", "--height",
                                   "16", "--save", "compact", "--manifest", "pack.json"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeends[2];
  ASSERT_EQ(pipe(pipeends), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeends[1], 1);
  // The child must not keep the reading end: as long as it held one itself, its writes would never
  // fail for want of a reader.
  posix_spawn_file_actions_addclose(&actions, pipeends[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "kvrand.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The test gives up its copy of the writing end, so that the read loop sees the end of the
  // stream if kvrand stops without printing a line.
  close(pipeends[1]);
  // The reader takes the first line, as `| head -1` does, and goes away.
  std::string first;
  // One byte at a time, so that nothing after the first line is taken out of the pipe.
  for (char c; first.find('\n') == std::string::npos && read(pipeends[0], &c, 1) == 1;) first += c;
  close(pipeends[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  EXPECT_EQ(first, "seed\t0\twrote\tmaps/Random-0.kvmap\n");
  ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
  // 141 is 128 + 13, the number a shell shows for a program ended by SIGPIPE; here it is an
  // ordinary exit status, as the check before it requires.
  EXPECT_EQ(WEXITSTATUS(wstatus), 141);
  EXPECT_NE(slurp("kvrand.err").find("standard output closed"), std::string::npos) << slurp("kvrand.err");
  // Every map made is in the manifest.
  const std::string manifest = slurp("pack.json");
  const auto listed = static_cast<size_t>(std::count(manifest.begin(), manifest.end(), '{'));
  size_t maps = 0;
  // The comparison gives 0 or 1, so this adds one for each map file and nothing for the folders.
  for (const auto& e : fs::directory_iterator("maps")) maps += e.path().extension() == ".kvmap";
  EXPECT_EQ(listed, maps) << manifest;
  EXPECT_GE(listed, 1u);
  EXPECT_LT(listed, 2000u);
}

// Asking for too many jobs is no error: both commands go on with fewer, say so on standard error
// and end with 0.
TEST(kvrand, MoreJobsThanTheMachineRunsAreLowered) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  for (const char* command : {"batch", "search"}) {
    SCOPED_TRACE(command);
    runresult r = kvrand({command, "--seeds", "0+3", "--jobs", "100000", "--width", "24", "--height", "16"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("--jobs 100000 lowered to "), std::string::npos) << r.err;
  }
}

// ---- Saved maps: inspect, extract, render, export ----

// The saved map of each mode, from one generated map.
const std::vector<std::pair<std::string, std::string>> savedfiles = {
    {"compact", "maps/Random.kvmap"},
    {"full", "maps/Random.kvmap"},
    {"open", "maps/Random.cfg"},
    {"classic", "maps/Random.wrl"},
};

// Saves the same small map in each mode and reads it back with inspect, as text and as JSON. The
// expectations are written as comparisons with the mode, so that a line which must be missing is
// tested as well as one which must be there.
TEST(kvrand, InspectShowsWhatASavedMapHolds) {
  for (const auto& [mode, file] : savedfiles) {
    SCOPED_TRACE(mode);
    kvtest::workfolder wf;
    makeworkspace({summer});
    // 30 x 20 is not the classic size, so --yes is needed for that mode; the others are given it
    // as well.
    ASSERT_EQ(kvrand({"generate", "--width", "30", "--height", "20", "--save", mode,
                      "--yes"}).status, 0);
    runresult r = kvrand({"inspect", file});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string format = mode == "compact" ? "kvmap-compact"
                               : mode == "full"  ? "kvmap-full"
                               : mode == "open"  ? "open"
                                                 : "wrl";
    EXPECT_NE(r.out.find("file\t" + file + "\nformat\t" + format + "\nsize\t30\t20\nmaptype\t0\tЛето\n"
                         "tilecount\t20\n"),
              std::string::npos)
        << r.out;
    const bool container = mode == "compact" || mode == "full";
    // Only the two container modes have entries. The grid takes two bytes a cell: 2 * 30 * 20 =
    // 1200.
    EXPECT_EQ(r.out.find("entry\tmap.dat\t1200\tfile\n") != std::string::npos, container) << r.out;
    // A full container and a world file carry their tiles with them. A compact map only names the
    // sheet, with the backslash the type file uses.
    EXPECT_EQ(r.out.find("sheet\tin-file\n") != std::string::npos, mode == "full" || mode == "classic");
    if (mode == "compact") {
      EXPECT_NE(r.out.find("sheet\ttiles\\sheet.bmp\n"), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find("description\tБлоки\t") != std::string::npos, mode != "classic");

    runresult j = kvrand({"inspect", "--json", file});
    ASSERT_EQ(j.status, 0) << j.err;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(j.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << j.out;
    const QJsonObject o = doc.object();
    EXPECT_EQ(o["width"].toInt(), 30);
    EXPECT_EQ(o["height"].toInt(), 20);
    EXPECT_EQ(o["format"].toString().toStdString(), format);
    EXPECT_EQ(o["maptype"].toObject()["name"].toString().toStdString(), "Лето");
    // A full container has five entries: the sheet, the passability table, the map's description,
    // its grid and its minimap. A compact one leaves out the first two, and the loose formats have
    // no entries.
    EXPECT_EQ(o["entries"].toArray().size(), container ? (mode == "full" ? 5 : 3) : 0);
    // Inspecting leaves the workspace and every file as they were.
    EXPECT_TRUE(workspaceempty());
    // Two map types with the same sheet and palette: the map's type is not told.
    writetype(winter);
    // The type is recognised by its sheet and palette. Now that winter is installed with the same
    // ones, there are two candidates, and inspect prints dashes rather than pick one.
    EXPECT_NE(kvrand({"inspect", file}).out.find("maptype\t-\t-\n"), std::string::npos);
  }
}

TEST(kvrand, RenderOfEverySavedFormDrawsTheGeneratedMap) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  for (const auto& [mode, file] : savedfiles) {
    SCOPED_TRACE(mode);
    // Draws the picture while the map is being generated, which is the reference for the picture
    // drawn later from the file. Compact and full save under one name, so the second replaces the
    // first in this shared folder.
    ASSERT_EQ(kvrand({"generate", "--width", "20", "--height", "12", "--islands", "4", "--save",
                      mode, "--yes", "--render", "generated.png", "--tile-size", "16"}).status, 0);
    runresult r = kvrand({"render", file, "-o", "saved.png", "--tile-size", "16"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote\tsaved.png\n");
    const QImage want = loadpng("generated.png");
    // 20 x 12 cells at 16 pixels each.
    ASSERT_EQ(want.size(), QSize(320, 192));
    EXPECT_TRUE(loadpng("saved.png") == want);
  }
  // A compact map drawn where its map type's sheet is missing: the sheet's error.
  ASSERT_EQ(kvrand({"generate", "--save", "compact"}).status, 0);
  // A compact map does not hold its tiles, so without the sheet it cannot be drawn, and the
  // message names the sheet instead of the map.
  fs::remove("maps/tiles/sheet.bmp");
  runresult r = kvrand({"render", "maps/Random.kvmap", "-o", "x.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kvrand: File not found.\nmaps/tiles/sheet.bmp\n");
  EXPECT_FALSE(fs::exists("x.png"));
}

TEST(kvrand, ExtractWritesTheContainerIntoTheFolderOnly) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  ASSERT_EQ(kvrand({"generate", "--width", "16", "--height", "8", "--save", "full"}).status, 0);
  runresult r = kvrand({"extract", "maps/Random.kvmap", "out"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The entries are listed in alphabetical order, and this is also the whole content of a full
  // container.
  EXPECT_EQ(r.out, "wrote\tout/blocks.bmp\nwrote\tout/map.cfg\nwrote\tout/map.dat\n"
                   "wrote\tout/minimap.bmp\nwrote\tout/pass.dat\n");
  EXPECT_EQ(slurp("out/blocks.bmp"), slurp("maps/tiles/sheet.bmp"));
  EXPECT_EQ(fs::file_size("out/map.dat"), 2u * 16 * 8);

  // A name that climbs out of the folder: refused before anything is written.
  std::string evil = slurp("maps/Random.kvmap");
  const size_t at = evil.find("map.cfg");
  ASSERT_NE(at, std::string::npos);
  // Both names have seven characters, so the bytes change in place and the rest of the container
  // keeps its layout. The refusal can then only be about the name.
  evil.replace(at, 7, "../evil");
  kvtest::writefile("evil.kvmap", evil);
  runresult bad = kvrand({"extract", "evil.kvmap", "dest/inner"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("«evil.kvmap»"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("не простое имя"), std::string::npos) << bad.err;
  // Not even the target folder is made, so the names are checked before the first step that
  // changes the disk.
  EXPECT_FALSE(fs::exists("dest"));
  EXPECT_FALSE(fs::exists("evil"));
  // inspect writes nothing, yet it refuses the same container.
  EXPECT_EQ(kvrand({"inspect", "evil.kvmap"}).status, 1);
  // A world file is no container.
  ASSERT_EQ(kvrand({"generate", "--save", "classic"}).status, 0);
  EXPECT_EQ(kvrand({"extract", "maps/Random.wrl", "w"}).status, 1);
  EXPECT_FALSE(fs::exists("w"));
  // Usage errors.
  EXPECT_EQ(kvrand({"extract", "maps/Random.kvmap"}).status, 2);
  EXPECT_EQ(kvrand({"render", "maps/Random.wrl"}).status, 2);
  EXPECT_EQ(kvrand({"render", "maps/Random.wrl", "-o", "a.png", "--tile-size", "0"}).status, 2);
}

// Every file under folder with its bytes.
std::vector<std::pair<std::string, std::string>> contentsunder(const fs::path& folder) {
  // A stronger snapshot than filesunder: equal results mean the same files with the same bytes.
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& f : filesunder(folder)) files.emplace_back(f, slurp(f));
  return files;
}

// The id of a process that has ended.
int endedpid() {
  // A child that ends at once and is waited for, so that its number no longer belongs to a
  // process. _exit skips the exit handlers and stream flushing that the child copied from the test
  // program.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A journal is the record from which a start completes or undoes the replacement of files after a
// killed run. These journals were not written by this program in this folder, so a start has to
// report them and change nothing, although they name existing files and a process that has ended.
TEST(kvrand, AJournalReceivedFromElsewhereTouchesNoFileAndIsTold) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  for (const char* name : {"victim1", "victim2", "keep"})
    ASSERT_EQ(kvrand({"generate", "--width", "6", "--height", "4", "--save", "compact", "--name", name}).status, 0);
  kvtest::writefile("maps/randomizer/notes.txt", "my notes");
  // Journals of runs long gone that name the user's files: one with an empty
  // temporary of another entry, one with a moved-aside file to put back.
  const std::string pid = std::to_string(endedpid());
  kvtest::writefile("maps/.kvjournal-" + pid + "-x",
                    "kvjournal 1\n.\t.kvtmp1-" + pid + "-a\t-\tdecoy.kvmap\n.\t.kvtmp1-" + pid +
                        "-b\t-\tvictim1.kvmap\nrandomizer\t.kvtmp1-" + pid + "-c\t-\tnotes.txt\nend\n");
  kvtest::writefile("maps/.kvtmp1-" + pid + "-a", "");
  kvtest::writefile("maps/.kvjournal-" + pid + "-y",
                    "kvjournal 1\n.\t.kvtmp1-" + pid + "-d\t.kvold1-" + pid + "-d\tvictim2.kvmap\nend\n");
  // The moved-aside file the second journal names. Putting it back would overwrite victim2.kvmap,
  // which the comparison of bytes at the end would show.
  kvtest::writefile("maps/.kvold1-" + pid + "-d", "ATTACKER");
  const std::vector<std::string> before = filesunder("maps");
  // The bytes are kept as well as the names, because replacing a file's content would leave the
  // listing the same.
  std::map<std::string, std::string> bytes;
  for (const std::string& f : before) bytes[f] = slurp(f);

  const runresult r = kvrand({"types"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Each of the two journals is reported by its own name, and the command still ends with 0.
  for (const char* journal : {"-x", "-y"})
    EXPECT_NE(r.err.find("kvrand: предупреждение: maps/.kvjournal-" + pid + journal +
                         ": журнал замены файлов, который эта программа здесь не писала"),
              std::string::npos) << r.err;
  EXPECT_EQ(filesunder("maps"), before);
  for (const std::string& f : before) EXPECT_EQ(slurp(f), bytes[f]) << f;
}

// Names starting with .kvtmp, .kvold or .kvjournal, in any letter case, belong to the program. The
// test tries to bring them in through a container, through --name and through an import, and each
// has to be refused with the target folder unchanged.
TEST(kvrand, NamesThatBeginAsTheProgramsOwnTemporariesAreRefused) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  ASSERT_EQ(kvrand({"generate", "--width", "6", "--height", "4", "--save", "compact", "--tmx", "island.tmx"}).status,
            0);
  ASSERT_EQ(kvrand({"extract", "maps/Random.kvmap", "w"}).status, 0);
  // A container that brings a journal of a killed run with its files: once
  // extracted, it would put its own Map.cfg over the user's.
  const std::string pid = std::to_string(endedpid());
  // The files get an x in place of the leading dot while the folder is packed. The dot is put into
  // the finished container afterwards.
  kvtest::writefile("w/xkvtmp0-" + pid + "-a", "a temporary");
  kvtest::writefile("w/xkvold0-" + pid + "-x", "planted");
  kvtest::writefile("w/xkvjournal-" + pid + "-0-abcdef",
                    "kvjournal 1\n.\t.kvtmp0-" + pid + "-a\t.kvold0-" + pid + "-x\tmap.cfg\nend\n");
  kv::packfolder("w", "packed.kvmap");
  std::string journalled = slurp("packed.kvmap");
  // One character replaces one character, so the container's layout stays valid. Each round
  // removes one occurrence of the searched text, so the loop ends when none is left.
  for (size_t at; (at = journalled.find("xkv")) != std::string::npos;) journalled.replace(at, 1, ".");
  kvtest::writefile("journalled.kvmap", journalled);
  // One name in capitals, the rest of the container plain.
  fs::remove_all("w2");
  ASSERT_EQ(kvrand({"extract", "maps/Random.kvmap", "w2"}).status, 0);
  kvtest::writefile("w2/xkvtmp0", "half a file");
  kv::packfolder("w2", "packed2.kvmap");
  std::string capitals = slurp("packed2.kvmap");
  // Again the same length, seven characters, with mixed case to show that the comparison of names
  // ignores it.
  capitals.replace(capitals.find("xkvtmp0"), 7, ".KvTmp0");
  kvtest::writefile("capitals.kvmap", capitals);

  struct refused {
    std::vector<std::string> line;
    fs::path folder;  // what the command writes into: the same after it
  };
  const std::vector<refused> cases = {
      {{"extract", "journalled.kvmap", "out"}, "out"},
      {{"extract", "capitals.kvmap", "out"}, "out"},
      {{"generate", "--width", "6", "--height", "4", "--name", ".KVTMP-notes", "--save", "compact"}, "maps"},
      {{"generate", "--width", "6", "--height", "4", "--name", ".kvjournal-1", "--save", "open"}, "maps"},
      {{"batch", "--seeds", "1+2", "--width", "6", "--height", "4", "--name", ".kvold{seed}", "--save", "full"},
       "maps"},
      {{"import", "island.tmx", "--name", ".kvtmp", "--save", "compact"}, "maps"},
  };
  kvtest::writefile("out/map.cfg", "the user's own");
  for (const refused& c : cases) {
    SCOPED_TRACE(c.line[0] + " " + c.line[1]);
    // Taken anew for each case, because several cases write to the same folder.
    const auto before = contentsunder(c.folder);
    const runresult r = kvrand(c.line);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("занято Рандомайзером"), std::string::npos) << r.err;
    // A later write into the folder finds nothing to recover either.
    ASSERT_EQ(kvrand({"render", "maps/Random.kvmap", "-o", (c.folder / "after.png").string()}).status, 0);
    // The render was there only to make a start look through the folder for something to recover.
    // Its picture goes before the comparison, so that any other difference counts.
    fs::remove(c.folder / "after.png");
    EXPECT_EQ(contentsunder(c.folder), before);
  }
}

// The name of a temporary holds the number of the process that made it. A command that writes into
// a folder removes those whose process has ended and leaves those of a running one, along with all
// other files.
TEST(kvrand, OutputsClearWhatKilledRunsLeftInTheirFolder) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  ASSERT_EQ(kvrand({"generate", "--width", "6", "--height", "4", "--save", "compact"}).status, 0);
  const std::vector<std::vector<std::string>> lines = {
      {"extract", "maps/Random.kvmap", "out"},
      {"render", "maps/Random.kvmap", "-o", "out/map.png"},
      {"export", "maps/Random.kvmap", "--tmx", "out/map.tmx"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line[0]);
    fs::remove_all("out");
    const std::string ended = "out/.kvtmp0-" + std::to_string(endedpid()) + "-0-abcdef";
    // The test's own process serves as the run still going, since it surely exists while the
    // command works.
    const std::string running = "out/.kvtmp0-" + std::to_string(getpid()) + "-0-abcdef";
    kvtest::writefile(ended, "left by a killed run");
    kvtest::writefile(running, "of a run still going");
    kvtest::writefile("out/notes.txt", "the user's");
    const runresult r = kvrand(line);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_EQ(slurp(running), "of a run still going");
    EXPECT_EQ(slurp("out/notes.txt"), "the user's");
  }
}

TEST(kvrand, NamesFromFilesAreShownEscaped) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  ASSERT_EQ(kvrand({"generate", "--width", "6", "--height", "4", "--save", "compact"}).status, 0);
  ASSERT_EQ(kvrand({"extract", "maps/Random.kvmap", "w"}).status, 0);
  // A name with a line break and a tab, which printed as it is would look like a second "wrote"
  // line. The next file has an escape sequence for the terminal in its name.
  kvtest::writefile("w/b\nwrote\tforged", "1");
  kvtest::writefile("w/\x1B]0;pwned\x07", "2");
  kv::packfolder("w", "evil.kvmap");

  runresult x = kvrand({"extract", "evil.kvmap", "out"});
  ASSERT_EQ(x.status, 0) << x.err;
  // One line for each of the five files: a newline in a name forges none.
  EXPECT_EQ(std::count(x.out.begin(), x.out.end(), '\n'), 5) << x.out;
  EXPECT_NE(x.out.find("wrote\tout/b\\x0Awrote\\x09forged\n"), std::string::npos) << x.out;
  EXPECT_NE(x.out.find("wrote\tout/\\x1B]0;pwned\\x07\n"), std::string::npos) << x.out;
  // Only the display is escaped: the file on disk keeps the name it has in the container.
  EXPECT_TRUE(fs::exists("out/b\nwrote\tforged"));

  runresult i = kvrand({"inspect", "evil.kvmap"});
  ASSERT_EQ(i.status, 0) << i.err;
  EXPECT_NE(i.out.find("entry\tb\\x0Awrote\\x09forged\t1\tfile\n"), std::string::npos) << i.out;
  EXPECT_EQ(i.out.find('\x1B'), std::string::npos) << i.out;

  // A file name that is not UTF-8: the JSON stays valid, the byte becomes U+FFFD.
  fs::copy_file("maps/Random.kvmap", "caf\xE9.kvmap");
  // The byte E9 on its own is not valid UTF-8. JSON has to be, so there it becomes U+FFFD, whose
  // UTF-8 form is EF BF BD.
  runresult j = kvrand({"inspect", "--json", "caf\xE9.kvmap"});
  ASSERT_EQ(j.status, 0) << j.err;
  EXPECT_NE(j.out.find("{\"file\":\"caf\xEF\xBF\xBD.kvmap\""), std::string::npos) << j.out;
  EXPECT_EQ(j.out.find('\xE9'), std::string::npos);
  QJsonParseError error{};
  QJsonDocument::fromJson(QByteArray::fromStdString(j.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError);
  // The text form shows the byte itself as \xE9, so unlike in the JSON the name can still be told
  // exactly.
  EXPECT_NE(kvrand({"inspect", "caf\xE9.kvmap"}).out.find("file\tcaf\\xE9.kvmap\n"), std::string::npos);

  // A refusal that quotes a name from the file.
  kvtest::writefile("w/a:\x1B[2j", "3");  // names are stored in lower case
  kv::packfolder("w", "colon.kvmap");
  // The colon makes the name unacceptable, and the message has to quote it with the escape byte
  // written out.
  runresult bad = kvrand({"inspect", "colon.kvmap"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("«a:\\x1B[2j»"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.err.find('\x1B'), std::string::npos);
}

TEST(kvrand, ExtractAndExportWriteNothingWhenANameIsTooLong) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  ASSERT_EQ(kvrand({"generate", "--width", "6", "--height", "4", "--save", "compact"}).status, 0);
  ASSERT_EQ(kvrand({"extract", "maps/Random.kvmap", "w"}).status, 0);
  // 200 letters "я" of Windows-1251: 400 bytes in UTF-8, after map.cfg and the others.
  kvtest::writefile("w/zz" + std::string(198, 'x'), "long");
  // Packed with 200 plain characters first. They are then exchanged for 200 bytes of FF, so the
  // length recorded in the container still holds.
  kv::packfolder("w", "long.kvmap");
  std::string b = slurp("long.kvmap");
  b.replace(b.find("zz" + std::string(198, 'x')), 200, std::string(200, '\xFF'));
  kvtest::writefile("long.kvmap", b);
  runresult x = kvrand({"extract", "long.kvmap", "out"});
  EXPECT_EQ(x.status, 1);
  // In UTF-8 the name is 400 bytes, over the 255 a file name may have. Its zz put it last among
  // the entries, so the missing folder below shows that all names are checked before the first
  // file is written.
  EXPECT_EQ(x.err, "kvrand: Недопустимое имя файла.\nout/" + kv::toutf8(std::string(200, '\xFF')) + "\n");
  EXPECT_EQ(x.out, "");
  EXPECT_FALSE(fs::exists("out"));

  // The tileset's picture takes the longest name of an export's three files.
  fs::create_directories("tiled");
  // "-tiles.png" adds ten characters: 246 + 10 = 256 is one too many, while the 245 of the last
  // call gives exactly 255 and is accepted. The .tmx name alone would fit in both cases.
  const std::string stem = "tiled/" + std::string(246, 't');
  runresult e = kvrand({"export", "maps/Random.kvmap", "--tmx", stem + ".tmx"});
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, "kvrand: Недопустимое имя файла.\n" + stem + "-tiles.png\n");
  EXPECT_TRUE(fs::is_empty("tiled"));
  ASSERT_EQ(kvrand({"export", "maps/Random.kvmap", "--tmx", "tiled/" + std::string(245, 't') + ".tmx"}).status, 0);
}

TEST(kvrand, ExportedTiledMapHoldsTheTileGrid) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  ASSERT_EQ(kvrand({"generate", "--width", "9", "--height", "5", "--save", "open"}).status, 0);
  fs::create_directories("tiled");
  runresult r = kvrand({"export", "maps/Random.cfg", "--tmx", "tiled/карта.tmx"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The picture and the tileset are written before the map that refers to them.
  EXPECT_EQ(r.out, "wrote\ttiled/карта-tiles.png\nwrote\ttiled/карта.tsx\nwrote\ttiled/карта.tmx\n");
  const std::string tmx = slurp("tiled/карта.tmx");
  EXPECT_NE(tmx.find("orientation=\"orthogonal\""), std::string::npos);
  EXPECT_NE(tmx.find("width=\"9\" height=\"5\" tilewidth=\"64\" tileheight=\"64\""), std::string::npos);
  EXPECT_NE(tmx.find("<tileset firstgid=\"1\" source=\"карта.tsx\"/>"), std::string::npos);
  // The CSV cells are the tile numbers plus one, row by row.
  const size_t from = tmx.find("<data encoding=\"csv\">\n") + 22;
  std::string csv = tmx.substr(from, tmx.find("</data>") - from);
  // Without the line breaks the rows join into one list separated by commas alone.
  csv.erase(std::remove(csv.begin(), csv.end(), '\n'), csv.end());
  const std::vector<uint8_t> dat = kvtest::readfile("maps/Random.dat");
  size_t pos = 0;
  // 9 x 5 = 45 cells. After the last number find gives npos, and substr then simply takes the
  // rest.
  for (size_t i = 0; i < 45; ++i) {
    const size_t comma = csv.find(',', pos);
    // The tileset begins at firstgid 1, since 0 means an empty cell in Tiled. Tile 13 of the grid
    // therefore stands as 14 in the CSV.
    EXPECT_EQ(std::stoi(csv.substr(pos, comma - pos)), (dat[2 * i] | dat[2 * i + 1] << 8) + 1) << i;
    pos = comma + 1;
  }
  const std::string tsx = slurp("tiled/карта.tsx");
  EXPECT_NE(tsx.find("name=\"Лето\""), std::string::npos) << tsx;
  EXPECT_NE(tsx.find("<image source=\"карта-tiles.png\" width=\"640\""), std::string::npos) << tsx;
  // Not a .tmx name: refused, nothing written.
  EXPECT_EQ(kvrand({"export", "maps/Random.cfg", "--tmx", "tiled/a.png"}).status, 2);
  EXPECT_FALSE(fs::exists("tiled/a.tsx"));
}

// There are two ways to a Tiled map, straight from generate or by exporting the saved map, and
// both have to give the same files.
TEST(kvrand, GenerateWritesTheSameTiledMapAsExportOfTheSavedMap) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  runresult r = kvrand({"generate", "--width", "12", "--height", "9", "--seed", "3", "--save",
                        "compact", "--tmx", "made.tmx"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "seed\t3\nwrote\tmaps/Random.kvmap\nwrote\tmade-tiles.png\nwrote\tmade.tsx\n"
                   "wrote\tmade.tmx\n");
  ASSERT_EQ(kvrand({"export", "maps/Random.kvmap", "--tmx", "made2.tmx"}).status, 0);
  EXPECT_EQ(slurp("made-tiles.png"), slurp("made2-tiles.png"));
  std::string tmx = slurp("made2.tmx");
  // The map names its tileset after itself. Once that one name is changed, no difference may
  // remain.
  tmx.replace(tmx.find("made2.tsx"), 9, "made.tsx");
  EXPECT_EQ(slurp("made.tmx"), tmx);
  // A name that is not .tmx is refused before anything is generated.
  runresult bad = kvrand({"generate", "--save", "open", "--tmx", "x.xml"});
  // Refused as a usage error, so there is no seed line and no saved map either.
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_FALSE(fs::exists("maps/Random.cfg"));
}

// An export writes a picture and a tileset beside the .tmx. Files of those names that no export
// wrote may be replaced only with --force, while those of an earlier export are replaced without
// asking. The table says for each set of files which of the two applies.
TEST(kvrand, TiledSideFilesNeverReplaceWhatNoEarlierExportWrote) {
  struct sidecase {
    std::string what;
    std::vector<std::pair<std::string, std::string>> before;  // files there before the export
    bool force;
    bool refused;
  };
  // A tileset that refers to the picture's name but was written by hand: the reference alone must
  // not pass for the mark of an earlier export.
  const std::string usertileset = "<?xml version=\"1.0\"?>\n<tileset name=\"mine\">\n"
                                  " <image source=\"r-tiles.png\"/>\n</tileset>\n";
  const std::vector<sidecase> cases = {
      {"a render under the map's own name", {{"r.png", "my render"}}, false, false},
      {"a picture of the user's under the picture's name", {{"r-tiles.png", "my picture"}}, false, true},
      {"a tileset of the user's", {{"r.tsx", usertileset}}, false, true},
      {"a tileset of the user's and its picture", {{"r.tsx", usertileset}, {"r-tiles.png", "pic"}},
       false, true},
      {"the user's picture, replaced as asked", {{"r-tiles.png", "my picture"}}, true, false},
  };
  for (const sidecase& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    makeworkspace({summer});
    ASSERT_EQ(kvrand({"generate", "--width", "9", "--height", "5", "--save", "open"}).status, 0);
    for (const auto& [file, content] : c.before) kvtest::writefile(file, content);
    std::vector<std::string> args = {"export", "maps/Random.cfg", "--tmx", "r.tmx"};
    if (c.force) args.push_back("--force");
    runresult r = kvrand(args);
    if (c.refused) {
      EXPECT_EQ(r.status, 1);
      // Every file in the way is named, so the user sees at once all that --force would replace.
      for (const auto& [file, content] : c.before) EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists("r.tmx"));
      for (const auto& [file, content] : c.before) EXPECT_EQ(slurp(file), content);

      // generate --tmx refuses the same before it makes a map.
      runresult g = kvrand({"generate", "--width", "9", "--height", "5", "--tmx", "r.tmx"});
      EXPECT_EQ(g.status, 1);
      EXPECT_EQ(g.out, "");
      EXPECT_FALSE(fs::exists("maps/randomizer/tmpminimap.bmp"));
      for (const auto& [file, content] : c.before) EXPECT_EQ(slurp(file), content);
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote\tr-tiles.png\nwrote\tr.tsx\nwrote\tr.tmx\n");
    EXPECT_EQ(loadpng("r-tiles.png").width(), 640);
    // r.png is not among the names an export uses, so it stays even though it shares the stem r.
    if (!c.force) {
      EXPECT_EQ(slurp("r.png"), "my render");
    }
    // The files an earlier export wrote are its own: replaced without asking.
    runresult again = kvrand({"generate", "--width", "9", "--height", "5", "--tmx", "r.tmx"});
    // The files now come from the export above, and the second write needs no --force.
    EXPECT_EQ(again.status, 0) << again.err;
  }
}

// The message has to name the file the user asked for and the reason, never the temporary behind
// it. For the Tiled export it is the picture, the first of its three files. All cases run in the
// same prepared folder.
TEST(kvrand, AFailedWriteNamesTheFileAskedForAndWhy) {
  struct writecase {
    std::string what;
    std::vector<std::string> args;
    std::string err;  // after "kvrand: "
  };
  const std::vector<writecase> cases = {
      {"render into a missing folder", {"render", "maps/Random.kvmap", "-o", "nodir/x.png"},
       "Папка не найдена.\nnodir/x.png\n"},
      {"generate's render", {"generate", "--width", "8", "--height", "8", "--render", "nodir/x.png"},
       "Папка не найдена.\nnodir/x.png\n"},
      {"a Tiled export", {"export", "maps/Random.kvmap", "--tmx", "nodir/r.tmx"},
       "Папка не найдена.\nnodir/r-tiles.png\n"},
      {"make-type's template", {"make-type", "--template", "nodir/t.png"},
       "Папка не найдена.\nnodir/t.png\n"},
      {"check's coverage sheet", {"check", "0", "--sheet", "nodir/s.png"},
       "Папка не найдена.\nnodir/s.png\n"},
      {"a folder at the picture's name", {"render", "maps/Random.kvmap", "-o", "taken.png"},
       "Это папка.\ntaken.png\n"},
      {"a compact map whose type is not installed", {"render", "maps/Random.kvmap", "-o", "x.png"},
       "File not found.\nmaps/tiles/sheet.bmp\n"},
  };
  for (const writecase& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    makeworkspace({summer});
    ASSERT_EQ(kvrand({"generate", "--width", "8", "--height", "8", "--save", "compact"}).status, 0);
    // A folder under the name of a picture. It is made in each case but only matters to the one
    // that renders to taken.png.
    fs::create_directories("taken.png");
    // Moves the sheet away, as on a machine where the map's type is not installed.
    if (c.what == "a compact map whose type is not installed") fs::rename("maps/tiles", "gone");
    runresult r = kvrand(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kvrand: " + c.err);
    // Compared with an empty list instead of a count, so that a failure prints the names left
    // behind.
    EXPECT_EQ(kvtest::temporariesin("."), std::vector<std::string>{});
  }
}

TEST(kvrand, AFailedRenderLeavesTheEarlierPictureAndNoTemporary) {
  struct rendercase {
    std::string what, script, err;
  };
  const std::vector<rendercase> cases = {
      {"a full disk", "trap '' XFSZ; ulimit -f 4; \"$KVRAND\" render maps/Random.kvmap -o pics/x.png",
       "kvrand: Диск заполнен.\npics/x.png\n"},
      {"a folder that takes no files", "\"$KVRAND\" render maps/Random.kvmap -o pics/x.png",
       "kvrand: Нет доступа.\npics/x.png\n"},
  };
  for (const rendercase& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    makeworkspace({summer});
    ASSERT_EQ(kvrand({"generate", "--width", "40", "--height", "40", "--save", "compact"}).status, 0);
    // The picture that has to survive: a failed render may not leave it empty or half replaced.
    kvtest::writefile("pics/x.png", "my earlier picture");
    runresult r;
    if (c.what == "a folder that takes no files") {
      // The folder refuses new files only while this object lives, so the command has to run
      // inside the same block.
      kvtest::lockedfolder locked("pics");
      // When the folder cannot be made to refuse files, the case proves nothing and is passed
      // over.
      if (!locked.ok()) continue;
      r = shell(c.script);
    } else {
      r = shell(c.script);
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(slurp("pics/x.png"), "my earlier picture");
    EXPECT_EQ(kvtest::temporariesin("pics"), std::vector<std::string>{});
  }

  // A link planted at the picture's name is replaced, never written through.
  kvtest::workfolder wf;
  makeworkspace({summer});
  ASSERT_EQ(kvrand({"generate", "--width", "8", "--height", "8", "--save", "compact"}).status, 0);
  kvtest::writefile("victim", "not yours");
  fs::create_symlink("victim", "x.png");
  ASSERT_EQ(kvrand({"render", "maps/Random.kvmap", "-o", "x.png"}).status, 0);
  // The link is replaced by a regular file, and its target keeps its content. symlink_status below
  // looks at the name itself, so a link that was still there would not count as a regular file.
  EXPECT_EQ(slurp("victim"), "not yours");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("x.png")));
}

// Tiled's own renderer draws the exported map to the pixels kvrand draws.
TEST(kvrand, TmxrasterizerDrawsTheExportAsKvrandRenders) {
  if (!onpath("tmxrasterizer")) GTEST_SKIP() << "tmxrasterizer (Debian package tiled) is not installed";
  kvtest::workfolder wf;
  makeworkspace({summer, winter});
  for (const auto& [mode, file] : savedfiles) {
    SCOPED_TRACE(mode);
    // The open form is made with winter and the others with summer, so both types are drawn. --yes
    // is for the classic form at this size.
    ASSERT_EQ(kvrand({"generate", "--type", mode == "open" ? "1" : "0", "--width", "24",
                      "--height", "16", "--islands", "5", "--seed", "7", "--save", mode, "--yes"})
                  .status, 0);
    ASSERT_EQ(kvrand({"export", file, "--tmx", "m.tmx"}).status, 0);
    ASSERT_EQ(kvrand({"render", file, "-o", "kvrand.png"}).status, 0);
    // Lets a Qt program run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // --tilesize 64 draws each tile at its full size, the same as kvrand's default, so the two
    // pictures can be compared pixel by pixel.
    ASSERT_EQ(runprogram({"tmxrasterizer", "--tilesize", "64", "m.tmx", "tiled.png"}), 0);
    const QImage tiled = loadpng("tiled.png"), ours = loadpng("kvrand.png");
    ASSERT_EQ(tiled.size(), QSize(24 * 64, 16 * 64));
    ASSERT_EQ(ours.size(), tiled.size());
    EXPECT_TRUE(tiled == ours);
  }
}

}  // namespace

// ---- Workspaces ----

TEST(kvrand, OutsideAWorkspaceEveryStartRefusesAndTouchesNothing) {
  // maps and temp say which halves of a workspace are there, and lacks is the part of the message
  // that names what is missing.
  struct foldercase {
    const char* what;
    bool maps, temp;
    const char* lacks;
  };
  const std::vector<std::vector<std::string>> commands = {
      {"types"}, {"generate"}, {"stats"}, {"batch", "--seeds", "1+2", "--save", "open"},
      {"search", "--seeds", "1+2"}};
  for (const foldercase& c : {foldercase{"a home folder with its own temp", false, true, "maps/randomizer/"},
                              foldercase{"maps without temp", true, false, "temp/"},
                              foldercase{"nothing", false, false, "maps/randomizer/ и temp/"}}) {
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(std::string(c.what) + ": " + args[0]);
      kvtest::workfolder wf;
      if (c.maps) {
        makeworkspace({summer});
        // makeworkspace always makes both folders, so the case of a missing temp takes it away
        // again.
        fs::remove_all("temp");
      }
      if (c.temp) {
        // A start in a real workspace empties temp. This temp belongs to someone else, so its
        // files, a hidden one and one with a name kvrand uses among them, have to stay.
        kvtest::writefile("temp/notes.txt", "draft");
        kvtest::writefile("temp/.hidden", "mine");
        kvtest::writefile("temp/map.dat", "not a map");
      }
      // The whole folder with its bytes. The helper has already removed its own output files when
      // the second snapshot is taken.
      const auto before = contentsunder(".");
      runresult r = kvrand(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "kvrand: Папка " + fs::current_path().string() +
                           " не рабочая папка Рандомайзера: в ней нет " + c.lacks +
                           ". Ничего не изменено. Укажите рабочую папку (kvrand -C ПАПКА) или "
                           "сделайте эту папку рабочей командой kvrand init.\n");
      EXPECT_EQ(contentsunder("."), before);
    }
  }
}

TEST(kvrand, InitMakesAWorkspaceAndNeverReplacesAFile) {
  kvtest::workfolder wf;
  runresult r = kvrand({"init", "ws"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("made\tmaps/randomizer/temperate.nfo\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("made\ttemp\n"), std::string::npos) << r.out;
  // init prints the resolved path of the workspace, so the expected one is resolved too, in case
  // the temporary folder lies behind a link.
  const std::string ws = fs::canonical("ws").string();
  // The workspace line has to be the last: the text from its last occurrence to the end must be
  // this line alone.
  EXPECT_EQ(r.out.substr(r.out.rfind("workspace\t")), "workspace\t" + ws + "\n");
  // The bundled types, byte for byte, and a workspace the commands take.
  const fs::path bundled = fs::path(KV_SOURCE_DIR) / "data" / "maps";
  for (const std::string& f : filesunder(bundled))
    EXPECT_EQ(slurp(fs::path("ws/maps") / fs::relative(f, bundled)), slurp(f)) << f;
  EXPECT_TRUE(fs::is_directory("ws/temp"));
  runresult types = kvrand({"-C", "ws", "types"});
  EXPECT_EQ(types.status, 0) << types.err;
  EXPECT_EQ(std::count(types.out.begin(), types.out.end(), '\n'), 2);

  // Again, with the user's edits and without temp: only the folder comes back.
  kvtest::writefile("ws/maps/randomizer/temperate.nfo", "mine");
  // A type the user deleted. The second init must not bring it back, since maps/randomizer already
  // exists.
  fs::remove("ws/maps/randomizer/winter.nfo");
  fs::remove_all("ws/temp");
  runresult again = kvrand({"-C", "ws", "init"});
  ASSERT_EQ(again.status, 0) << again.err;
  // Only temp is listed as made, so the rest was recognised as being there.
  EXPECT_EQ(again.out, "made\ttemp\nworkspace\t" + ws + "\n");
  EXPECT_EQ(slurp("ws/maps/randomizer/temperate.nfo"), "mine");
  EXPECT_FALSE(fs::exists("ws/maps/randomizer/winter.nfo"));

  // A maps folder of saved maps and no types yet: the types arrive beside
  // them, and a file of the same name as a bundled one stays as it is.
  fs::create_directories("other/maps/temperate");
  kvtest::writefile("other/maps/Random.kvmap", "a saved map");
  kvtest::writefile("other/maps/temperate/pass.dat", "my own");
  runresult into = kvrand({"-C", "other", "init", "."});
  ASSERT_EQ(into.status, 0) << into.err;
  EXPECT_EQ(slurp("other/maps/Random.kvmap"), "a saved map");
  EXPECT_EQ(slurp("other/maps/temperate/pass.dat"), "my own");
  // A bundled file that was skipped in favour of the user's is not reported as made.
  EXPECT_EQ(into.out.find("temperate/pass.dat"), std::string::npos);
  EXPECT_EQ(slurp("other/maps/temperate/blocks.bmp"), slurp(bundled / "temperate" / "blocks.bmp"));
  EXPECT_TRUE(fs::is_directory("other/temp"));
  EXPECT_TRUE(filesunder("other/temp").empty());
  // init makes the last folder of the path but not a missing parent.
  EXPECT_EQ(kvrand({"init", "missing/ws"}).status, 1);
}

// ---- One measure of each statistic ----

TEST(kvrand, SearchAndStatsGiveTheSameFigures) {
  kvtest::workfolder wf;
  makeworkspace({summer, winter});
  // Shared by both commands, so that they measure the same maps.
  const std::vector<std::string> size = {"--type", "1", "--width", "37", "--height", "23", "--islands", "7"};
  // Twelve seeds with --top 12, so that every seed is printed and not only the best ten.
  std::vector<std::string> args = {"search", "--seeds", "80+12", "--top", "12", "--jobs", "2"};
  args.insert(args.end(), size.begin(), size.end());
  runresult found = kvrand(args);
  ASSERT_EQ(found.status, 0) << found.err;
  ASSERT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 12);
  for (size_t at = 0; at < found.out.size(); at = found.out.find('\n', at) + 1) {
    const std::string line = found.out.substr(at, found.out.find('\n', at) - at);
    // The line starts with "seed=", five characters, and the number ends at the first tab.
    const std::string seed = line.substr(5, line.find('\t') - 5);
    std::vector<std::string> statargs = {"stats", "--seed", seed};
    statargs.insert(statargs.end(), size.begin(), size.end());
    runresult one = kvrand(statargs);
    ASSERT_EQ(one.status, 0) << one.err;
    std::string joined;
    for (size_t p = 0; p < one.out.size(); p = one.out.find('\n', p) + 1) {
      std::string field = one.out.substr(p, one.out.find('\n', p) - p);
      // The share of each part is stats' own line; search gives their spread.
      if (field.rfind("partshares\t", 0) == 0) continue;
      // stats prints "land" and its value with a tab between them, one to a line; search joins
      // them as land=value with tabs between the fields. Rebuilding the search line from stats
      // compares every name, every value and their order.
      field[field.find('\t')] = '=';
      joined += (joined.empty() ? "" : "\t") + field;
    }
    EXPECT_EQ(line, joined);
  }
}

// ---- Map packs trust files, not names ----

TEST(kvrand, PacksCheckEveryNameAndTheManifestFolderFirst) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  // For seed 1 the name has 247 bytes, and "-minimap.bmp" brings the longest file of the open form
  // to 259, over the limit of 255.
  const std::string longname(246, 'a');  // 250 bytes with "{seed}", 256 with "-minimap.bmp"
  runresult name = kvrand({"batch", "--seeds", "1+2", "--width", "20", "--height", "20", "--name",
                           longname + "{seed}", "--save", "open"});
  EXPECT_EQ(name.status, 1);
  EXPECT_EQ(name.err.rfind("kvrand: Invalid filename.\n", 0), 0u) << name.err;
  EXPECT_NE(name.err.find(longname + "1"), std::string::npos) << name.err;
  runresult manifest = kvrand({"batch", "--seeds", "1+2", "--width", "20", "--height", "20", "--save",
                               "compact", "--manifest", "nodir/pack.csv"});
  // The manifest's folder is checked as well before a map is made; a pack that could not write its
  // manifest at the end would have worked in vain.
  EXPECT_EQ(manifest.status, 1);
  EXPECT_EQ(manifest.err, "kvrand: Папка не найдена.\nnodir/pack.csv\n");
  // A manifest named as a file of one of the pack's maps, in any letter case,
  // would replace that map once the pack ends.
  struct clash {
    std::vector<std::string> pack;
    std::string manifest;
    bool refused;
  };
  // The files of the type itself. After each case everything else under maps is deleted, so that
  // the next one starts without maps.
  const std::vector<std::string> type = filesunder("maps");
  const std::vector<std::string> compact = {"--width", "20", "--height", "20", "--save", "compact"};
  const std::vector<std::string> open = {"--width", "20", "--height", "20", "--save", "open"};
  for (const clash& c : std::vector<clash>{{{"--seeds", "1+2"}, "maps/Random-2.kvmap", true},
                                           {{"--seeds", "1+2"}, "maps/RANDOM-1.KVMAP", true},
                                           {{"--seeds", "1+2"}, "maps/Random-3.kvmap", false},
                                           {{"--seeds", "1+4", "--shard", "2/2"}, "maps/Random-3.kvmap", false},
                                           {{"--seeds", "-3+2", "--name", "m{seed}x"}, "maps/m-2X.kvmap", true},
                                           {{"--seeds", "1+2", "open"}, "maps/Random-1-minimap.bmp", true},
                                           {{"--seeds", "1+2"}, "Random-1.kvmap", false}}) {
    std::vector<std::string> args = {"batch", "--manifest", c.manifest};
    // A last word "open" in pack is a marker for the save mode, not an argument, and the next line
    // leaves it out of the command.
    const bool loose = c.pack.back() == "open";
    args.insert(args.end(), c.pack.begin(), c.pack.end() - (loose ? 1 : 0));
    for (const std::string& a : loose ? open : compact) args.push_back(a);
    const runresult r = kvrand(args);
    // The names are compared without regard to case: seed -2 under m{seed}x clashes with
    // m-2X.kvmap. Only maps the pack will really make count: seed 3 lies outside 1+2, and it does
    // not fall to shard 2/2 of 1+4 either. The same file name outside maps is no clash.
    EXPECT_EQ(r.status, c.refused ? 1 : 0) << c.manifest << r.err;
    if (c.refused) {
      EXPECT_NE(r.err.find("own maps"), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(c.manifest)) << c.manifest;
    }
    // The maps made go, for the next case.
    for (const std::string& f : filesunder("maps"))
      if (std::find(type.begin(), type.end(), f) == type.end()) fs::remove(f);
    fs::remove(c.manifest);
  }
}

// A pack run again keeps the maps that are complete. This test follows what it does with a map
// that has lost a file, with maps made by other settings, and with files that are not the expected
// map at all, and what the manifest says about each.
TEST(kvrand, PacksKeepOnlyWholeMapsAndDescribeThemAsSaved) {
  kvtest::workfolder wf;
  makeworkspace({summer, winter});
  const std::vector<std::string> first = {"batch", "--seeds", "3+3", "--width", "24", "--height", "16",
                                          "--islands", "4", "--save", "open", "--manifest", "one.csv"};
  ASSERT_EQ(kvrand(first).status, 0);
  const std::string made = slurp("one.csv");
  // Cuts one row out of a manifest by its seed. The heading is the first line, so each row has a
  // line break before it; the comma after the number keeps seed 1 from matching 10.
  auto row = [](const std::string& manifest, int seed) {
    const size_t at = manifest.find("\n" + std::to_string(seed) + ",");
    return manifest.substr(at + 1, manifest.find('\n', at + 1) - at - 1);
  };

  // A run killed between its renames: the .dat of seed 4 is missing.
  fs::remove("maps/Random-4.dat");
  std::vector<std::string> same = first;
  // The manifest name is the last argument, so it can be exchanged without touching the rest.
  same.back() = "two.csv";
  runresult again = kvrand(same);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("seed\t3\tkept\t"), std::string::npos) << again.out;
  // Seed 4 lost one of its three files and is made again as a whole, while its neighbour is kept.
  EXPECT_NE(again.out.find("seed\t4\twrote\t"), std::string::npos) << again.out;
  EXPECT_TRUE(fs::exists("maps/Random-4.dat"));
  // Kept maps that these settings make again are described with every figure.
  const std::string kept = slurp("two.csv");
  std::string want = row(made, 3);
  // The kept row has to be equal to the first one except for the status, so the figures are
  // computed for a kept map as well.
  want.replace(want.find(",wrote,"), 7, ",kept,");
  EXPECT_EQ(row(kept, 3), want);

  // Other settings: the map on disk, its size and passable share, the rest unknown.
  std::vector<std::string> more = same;
  // Index 8 is the value of --islands. With 9 in place of 4 the same seeds would give other maps,
  // so those on disk can no longer be described by making them again.
  more[8] = "9";
  more.back() = "three.csv";
  ASSERT_EQ(kvrand(more).status, 0);
  const std::string described = row(slurp("three.csv"), 5);
  runresult inspect = kvrand({"inspect", "maps/Random-5.cfg"});
  EXPECT_NE(inspect.out.find("size\t24\t16\n"), std::string::npos);
  // 384 is 24 * 16. Up to there everything can be read from the files themselves.
  EXPECT_EQ(described.substr(0, described.find(",24,16,384,")),
            "5,Random-5,kept,maps/Random-5.cfg;maps/Random-5.dat;maps/Random-5-minimap.bmp");
  // ",24,16,384," has eleven characters, so this leaves the columns from land on.
  const std::string figures = described.substr(described.find(",24,16,384,") + 11);
  const std::string madefigures = row(made, 5).substr(row(made, 5).find(",24,16,384,") + 11);
  // passable, the ninth figure, is known; the figures after it are not.
  std::string passable = madefigures;
  // Drops land, water, islands, lakes, largest, coast, fallbacks and obstacles, which brings
  // passable to the front.
  for (int i = 0; i < 8; ++i) passable = passable.substr(passable.find(',') + 1);
  passable = passable.substr(0, passable.find(','));
  // Eight empty columns, the passable share and five more empty ones. The share has to equal the
  // one from the first run, as the map on disk is still the same.
  EXPECT_EQ(figures, ",,,,,,,," + passable + ",,,,,");

  // A map of another size, or files that read as no map, under names of the
  // pack are not replaced.
  for (const char* width : {"30", "24"}) {
    SCOPED_TRACE(width);
    // The first round meets maps of another size. The second asks for the right size again, but
    // the grid of seed 3 is now no map.
    if (width == std::string("24")) kvtest::writefile("maps/Random-3.dat", "not the map");
    const std::vector<std::string> args = {"batch", "--seeds", "3+3", "--height", "16", "--width", width,
                                           "--save", "open"};
    const auto before = contentsunder("maps");
    runresult refused = kvrand(args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    // Nothing changes at all: the pack is refused as a whole, not from the first map that does not
    // fit.
    EXPECT_EQ(contentsunder("maps"), before);
  }
}

// ---- What each command gets made ready: the lock, Ctrl-C ----

namespace {

// kvrand started in the current directory, its output going to TAG.out and
// TAG.err, standard input from /dev/null.
pid_t startkvrand(const std::vector<std::string>& args, const std::string& tag) {
  // Returns at once while kvrand is still running, unlike kvrand(), which waits. The tag keeps the
  // output files of several runs in one folder apart, and the same tag has to be given to
  // finishkvrand.
  const pid_t pid = kvtest::startprogram(KV_BIN_DIR "/kvrand", args, tag);
  EXPECT_NE(pid, -1) << "cannot start kvrand";
  return pid;
}

// The end of a run startkvrand started; status -1 when a signal ended it.
runresult finishkvrand(pid_t pid, const std::string& tag) {
  const kvtest::ran r = kvtest::finishprogram(pid, tag);
  return {r.status, r.out, r.err};
}

}  // namespace

TEST(kvrand, BesideARunningPackOnlyPacksSearchesAndCommandsOnSavedMapsRun) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  // The cases below need a saved map, a Tiled map and a search result. These are made before the
  // folder is locked.
  ASSERT_EQ(kvrand({"generate", "--save", "compact"}).status, 0);
  ASSERT_EQ(kvrand({"export", "maps/Random.kvmap", "--tmx", "painted.tmx"}).status, 0);
  const runresult shard = kvrand({"search", "--seeds", "1+2", "--jobs", "1", "--json"});
  ASSERT_EQ(shard.status, 0) << shard.err;
  kvtest::writefile("shard.json", shard.out);
  struct commandcase {
    std::vector<std::string> args;
    // True for a command that needs the workspace to itself and therefore gives up as long as
    // anyone else holds it.
    bool waits;  // for the whole workspace, which the pack shares with none of these
  };
  const std::vector<commandcase> cases = {
      {{"types"}, true},
      {{"init", "."}, false},
      {{"check"}, true},
      {{"make-type", "--template", "template.png"}, true},
      {{"generate"}, true},
      {{"inspect", "maps/Random.kvmap"}, false},
      {{"extract", "maps/Random.kvmap", "unpacked"}, false},
      {{"render", "maps/Random.kvmap", "-o", "drawn.png", "--tile-size", "1"}, false},
      {{"export", "maps/Random.kvmap", "--tmx", "exported.tmx"}, false},
      {{"stats"}, true},
      {{"batch", "--seeds", "1+2", "--jobs", "1"}, false},
      {{"search", "--seeds", "1+2", "--jobs", "1"}, false},
      {{"sheet", "--seeds", "1+2", "--jobs", "1", "-o", "sheet.png"}, false},
      {{"import", "painted.tmx", "--name", "back", "--save", "compact"}, true},
      {{"merge", "shard.json"}, false},
  };
  // Every command of the table is here, and waits exactly when its row says
  // it holds the workspace alone.
  for (const kv::commandrow& row : kv::commands()) {
    // Ties the cases to the program's own command table: a new command without a case fails here,
    // and so does one whose kind of lock was changed without changing the expectation.
    const auto c = std::find_if(cases.begin(), cases.end(), [&](const commandcase& k) { return k.args[0] == row.name; });
    ASSERT_NE(c, cases.end()) << "no case for " << row.name;
    EXPECT_EQ(c->waits, row.lock == kv::lockuse::exclusive) << row.name;
  }
  // A pack or a search under way holds the folder as this does.
  const int held = open(".", O_RDONLY | O_DIRECTORY);
  // A shared lock goes together with other shared ones but keeps out an exclusive one. Packs and
  // searches can so run side by side, while commands that need the folder alone have to wait.
  ASSERT_EQ(flock(held, LOCK_SH), 0);
  // All at once: each that waits gives up after the same two seconds.
  std::vector<pid_t> pids;
  // The tag holds the index, so that each of the runs going at once writes to its own pair of
  // files.
  for (size_t i = 0; i < cases.size(); ++i) pids.push_back(startkvrand(cases[i].args, "run" + std::to_string(i)));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].args[0]);
    const runresult r = finishkvrand(pids[i], "run" + std::to_string(i));
    if (cases[i].waits) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      // A command that waited in vain reports the busy folder and prints nothing on standard
      // output; the others finish as if they were alone.
      EXPECT_NE(r.err.find("Папка занята"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out, "");
    }
  }
  close(held);
  // make-type --template is one of those that wait, so its files must not have appeared before the
  // lock was refused.
  EXPECT_FALSE(fs::exists("template.png"));
}

namespace {

// Whether the process has a handler of its own for sig.
bool catches(pid_t pid, int sig) {
  // Linux shows the caught signals in the SigCgt line as a hexadecimal mask with signal n at bit n
  // - 1: SIGINT is 2 and therefore bit 1, SIGTERM is 15 and bit 14. The answer is false when the
  // process is gone or has no such line.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
  return false;
}

}  // namespace

TEST(kvrand, CtrlCStopsASearchWhichTellsWhatItMeasured) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  const pid_t pid = startkvrand({"search", "--seeds", "0+2000000", "--jobs", "1", "--where", "land>=0"}, "search");
  // Ctrl-C is taken once the search is set up to stop on it.
  for (int i = 0; i < 400 && !catches(pid, SIGINT); ++i) usleep(25'000);
  // The loop above may have ended by running out of tries, 400 times 25 ms or ten seconds. Then
  // the search is killed outright, or it would go on through two million seeds.
  if (!catches(pid, SIGINT)) {
    kill(pid, SIGKILL);
    finishkvrand(pid, "search");
    FAIL() << "the search does not take Ctrl-C";
  }
  // Gives the search some time to measure seeds before it is stopped.
  usleep(200'000);
  kill(pid, SIGINT);
  const runresult r = finishkvrand(pid, "search");
  EXPECT_EQ(r.status, 130);
  // The number follows the first ": " of the message. How far the search came depends on the
  // machine, so the expected text is built from the number itself.
  const size_t measured = std::stoul(r.err.substr(r.err.find(": ") + 2));
  EXPECT_LT(measured, 2000000u);
  // The condition land>=0 holds for every map, so the two counts have to be equal.
  EXPECT_EQ(r.err, "kvrand: " + std::to_string(measured) + " seeds measured, " + std::to_string(measured) +
                       " matched.\n");
  // The best ten are listed, or all of them when fewer were measured.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), std::min<long>(static_cast<long>(measured), 10));
}

// search -o: stopped by a job runner (SIGTERM), the file holds what was found,
// whole; --resume takes it up and ends with what one run prints.
TEST(kvrand, AStoppedSearchWritesItsFileWholeAndIsTakenUpAgain) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  // The arguments common to the stopped, the resumed and the uninterrupted search. The three have
  // to ask for the same thing for their results to be comparable.
  const std::vector<std::string> search = {"search", "--seeds", "0+3000", "--jobs", "1", "--width", "32",
                                           "--height", "32", "--where", "land>=0", "--top", "3", "--json"};
  std::vector<std::string> started = search;
  for (const char* a : {"-o", "result.json", "--progress", "lines:1"}) started.push_back(a);
  const pid_t pid = startkvrand(started, "search");
  // Stopped as soon as it stops on SIGTERM, well before its end.
  for (int i = 0; i < 400 && !catches(pid, SIGTERM); ++i) usleep(25'000);
  kill(pid, SIGTERM);
  const runresult stopped = finishkvrand(pid, "search");
  EXPECT_EQ(stopped.status, 130) << stopped.err;
  // With -o the results go to the file, and standard output only names it.
  EXPECT_EQ(stopped.out, "wrote\tresult.json\n");
  const std::string part = slurp("result.json");
  // The file of a stopped search says so itself, and that is what --resume continues from. The
  // check also proves that the search had not already finished before the signal.
  ASSERT_NE(part.find("\"complete\":false"), std::string::npos) << part;
  std::vector<std::string> resumed = search;
  for (const char* a : {"-o", "result.json", "--resume", "--progress", "lines"}) resumed.push_back(a);
  const runresult rest = kvrand(resumed);
  ASSERT_EQ(rest.status, 0) << rest.err;
  EXPECT_NE(rest.err.find("kvrand: search: "), std::string::npos) << rest.err;
  const runresult whole = kvrand(search);
  ASSERT_EQ(whole.status, 0) << whole.err;
  // The file put together in two runs is byte for byte what one undisturbed run prints.
  EXPECT_EQ(slurp("result.json"), whole.out);
}

TEST(kvrand, APackKilledOutrightKeepsTheManifestOfBeforeAndTheNextClearsUp) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  // A small complete pack first, whose manifest is the one that has to survive.
  ASSERT_EQ(kvrand({"batch", "--seeds", "0+2", "--width", "20", "--height", "20", "--manifest", "pack.csv"}).status, 0);
  const std::string before = slurp("pack.csv");
  // The rows of a long pack go into a temporary beside the manifest.
  const pid_t pid = startkvrand({"batch", "--seeds", "0+1000000", "--jobs", "1", "--width", "20", "--height", "20",
                                 "--manifest", "pack.csv"},
                                "pack");
  // Names in the current folder that start with .kvtmp. It is called again each time, since the
  // folder changes while the pack runs.
  const auto temporaries = [] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("."))
      if (e.path().filename().string().rfind(".kvtmp", 0) == 0) names.push_back(e.path().filename().string());
    return names;
  };
  // Waits until 4096 bytes of rows have reached the temporary, for at most ten seconds, so that
  // the kill comes in the middle of a manifest and not before its first row.
  for (int i = 0; i < 400 && (temporaries().empty() || fs::file_size(temporaries().front()) < 4096); ++i)
    usleep(25'000);
  // SIGKILL cannot be caught, so the pack has no chance to tidy up; the temporary has to be left
  // behind.
  kill(pid, SIGKILL);
  finishkvrand(pid, "pack");
  ASSERT_EQ(temporaries().size(), 1u);
  EXPECT_EQ(slurp("pack.csv"), before);
  // The next pack that writes a manifest here removes the temporary of the dead one and puts its
  // own manifest in place.
  EXPECT_EQ(kvrand({"batch", "--seeds", "5+1", "--width", "20", "--height", "20", "--manifest", "pack.csv"}).status, 0);
  EXPECT_TRUE(temporaries().empty());
  EXPECT_NE(slurp("pack.csv"), before);
}

TEST(kvrand, APackWaitsWhileAnotherSavesUnderTheSameName) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  // Another pack in the middle of saving its "Random-3": this one makes the
  // maps before it, then waits for that name instead of mixing its files in.
  std::optional<kv::namelock> other(std::in_place, "maps", "Random-3");
  // Held by the test itself. The lock covers one map name in maps, so the pack can go on with its
  // other names.
  ASSERT_TRUE(other->held());
  const pid_t pid = startkvrand({"batch", "--seeds", "0+6", "--jobs", "1", "--width", "24", "--height", "16",
                                 "--save", "open"},
                                "pack");
  // With one job the maps come in order, so the line for seed 2 means that seed 3 is next. The
  // wait lasts at most 60 seconds.
  for (int i = 0; i < 1200 && slurp("pack.out").find("seed\t2\t") == std::string::npos; ++i) usleep(50'000);
  // One more second, in which a pack that ignored the lock would have time to write seed 3.
  usleep(1'000'000);
  EXPECT_NE(slurp("pack.out").find("seed\t2\t"), std::string::npos);
  EXPECT_EQ(slurp("pack.out").find("seed\t3\t"), std::string::npos);
  EXPECT_FALSE(fs::exists("maps/Random-3.cfg"));
  // Destroying the lock lets the pack go on; std::optional is there so that this can be done in
  // the middle of the test.
  other.reset();
  runresult r = finishkvrand(pid, "pack");
  EXPECT_EQ(r.status, 0) << r.err;
  // The last seed was written, so the pack only waited for the name and gave up neither that map
  // nor the ones after it.
  EXPECT_NE(r.out.find("seed\t5\twrote\t"), std::string::npos) << r.out;
}

TEST(kvrand, AHugePackStopsDuringItsCheckWithNothingMade) {
  kvtest::workfolder wf;
  makeworkspace({summer});
  const std::vector<std::string> before = filesunder("maps");
  // Four billion names to check before the first map: Ctrl-C ends the check.
  const pid_t pid = startkvrand({"batch", "--seeds", "-2147483648+4294967295", "--save", "compact"}, "pack");
  // Time for the start and for the check to get going; with that many names it cannot be done in
  // two seconds.
  usleep(2'000'000);
  kill(pid, SIGINT);
  runresult r = finishkvrand(pid, "pack");
  EXPECT_EQ(r.status, 130) << r.err;
  // The seeds run from -2147483648 to 2147483646, just inside the 32-bit range. The count of
  // 4294967295 does not fit a signed 32-bit number and has to be printed in full.
  EXPECT_NE(r.err.find("stopped after 0 of 4294967295 maps"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(filesunder("maps"), before);
}
