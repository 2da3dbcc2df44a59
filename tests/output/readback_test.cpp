// Saved maps read back: every save mode gives back the grids, the size, the
// names and what travels with the map; damaged and hostile files are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <string>

#include "output/commands.h"
#include "output/container.h"
#include "output/readkvmap.h"
#include "output/savedmap.h"
#include "output/savemodes.h"
#include "output/tileset.h"
#include "outputfixture.h"
#include "platform/errors.h"
#include "testsupport.h"

using namespace kv;
using namespace outtest;
using kvtest::cp;
using kvtest::readfile;
using kvtest::writefile;
namespace fs = std::filesystem;

namespace {

using yes = answeryes;


// Saves g in the save mode of that position in the table (compact, full,
// open, classic) and returns the host path of the saved map: the first file
// the mode writes.
fs::path save(genstate& g, size_t mode) {
  // The mode is stored in g, and both savemap and savetargets work from it, so it has to be chosen
  // before either is called.
  choosesavemode(g, savemodes()[mode]);
  yes ask;
  const std::vector<text> saved = savemap(g, ask);
  // The targets announced for a state must be the files savemap really writes, in the same order.
  EXPECT_EQ(saved, savetargets(g));
  return hostpath(saved.at(0));
}

// Runs f and returns the message of the refusal it throws. Other exceptions, such as an ioerror,
// pass through and fail the test. The fallback text contains none of the fragments the tests look
// for, so a missing refusal shows up as a failed search.
std::string refusaltext(const std::function<void()>& f) {
  try {
    f();
  } catch (const refusal& e) {
    return e.what();
  }
  return "(nothing refused)";
}

}  // namespace

TEST(ReadBack, EverySaveModeGivesBackTheMap) {
  for (auto [w, h] : {std::pair{112, 112}, std::pair{13, 7}, std::pair{1, 300}}) {
    for (size_t mode = 0; mode < savemodes().size(); ++mode) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " mode " + std::to_string(mode));
      // A new folder for each size and mode, so files of an earlier round cannot stand in for ones
      // this round failed to write.
      kvtest::workfolder wf;
      makefolders();
      genstate g = mapstate(w, h);
      g.mapname = cp("Остров");
      const fs::path file = save(g, mode);
      const savedmap m = readsavedmap(file);
      // The map read back tells the mode it was saved in.
      EXPECT_EQ(savemodeofsaved(m), &savemodes()[mode]);
      // The sizes differ in kind: 13 is odd and no multiple of four, which matters because bitmap
      // rows are padded to four bytes, and 300 does not fit in one byte.
      EXPECT_EQ(m.width, w);
      EXPECT_EQ(m.height, h);
      EXPECT_EQ(m.tilemap, g.map->tilemap);
      EXPECT_EQ(m.classmap, g.map->classmap);
      EXPECT_EQ(m.palette, g.maptypes[0].palette);
      // The type is found again by what the file carries, and the optional holds its index in
      // maptypes; togenmap below is given the same index 0.
      EXPECT_EQ(findmaptype(m, g.maptypes), std::optional<size_t>(0));
      // Back to the value the writers take: the same map.
      const genmap back = togenmap(m, 0, g.maptypes[0]);
      EXPECT_EQ(back.width, g.map->width);
      EXPECT_EQ(back.tilemap, g.map->tilemap);
      EXPECT_EQ(back.classmap, g.map->classmap);
      switch (mode) {
        // The compact mode only names the tile sheet and the pass file of the map type, so neither
        // travels with the map.
        case 0:
          EXPECT_EQ(m.kind, savedkind::container);
          EXPECT_EQ(m.blocksfile, g.maptypes[0].blocksfile);
          EXPECT_EQ(m.passfile, g.maptypes[0].passfile);
          EXPECT_EQ(m.mapfile, "map.dat");
          EXPECT_FALSE(m.sheet);
          EXPECT_FALSE(m.pass);
          ASSERT_EQ(m.entries.size(), 3u);
          EXPECT_EQ(m.entries[0].path, "map.cfg");
          // Two bytes for each tile: a map of 13 x 7 gives 182.
          EXPECT_EQ(m.entries[1].size, 2u * w * h);
          EXPECT_EQ(m.rootcount, 3u);
          break;
        // The full mode carries both files along, which makes five entries instead of three, and
        // the description then names the sheet by its name inside the container.
        case 1:
          EXPECT_EQ(m.blocksfile, "blocks.bmp");
          ASSERT_TRUE(m.sheet);
          EXPECT_EQ(*m.sheet, readfile("maps/лес/Тайлы.bmp"));
          ASSERT_TRUE(m.pass);
          EXPECT_EQ(*m.pass, readfile("maps/лес/тайлы.pas"));
          EXPECT_EQ(m.entries.size(), 5u);
          break;
        // The open mode writes separate files, named after the map instead of the fixed names used
        // inside a container.
        case 2:
          EXPECT_EQ(m.kind, savedkind::loose);
          EXPECT_EQ(m.mapfile, cp("Остров.dat"));
          EXPECT_EQ(m.minimapfile, cp("Остров-minimap.bmp"));
          EXPECT_EQ(m.blocksfile, g.maptypes[0].blocksfile);
          break;
        case 3: {
          EXPECT_EQ(m.kind, savedkind::world);
          ASSERT_EQ(m.tilecount, std::optional<int32_t>(20));
          const auto pass = readfile("maps/лес/тайлы.pas");
          // A world file keeps pass values only for the tiles it holds, so just the first 20 bytes
          // of the pass file come back.
          EXPECT_EQ(*m.pass, std::vector<uint8_t>(pass.begin(), pass.begin() + 20));
          // The world's tile images are the sheet's tiles.
          const tilesheet fromsheet = sheetfrombytes(readfile("maps/лес/Тайлы.bmp"), "sheet");
          const tilesheet fromworld = worldsheet(m);
          ASSERT_EQ(fromworld.tilecount(), 20);
          for (int n = 0; n < 20; ++n)
            for (int i = 0; i < 64; ++i)
              ASSERT_TRUE(std::equal(fromworld.tilerow(n, i), fromworld.tilerow(n, i) + 64,
                                     fromsheet.tilerow(n, i)))
                  << n << " row " << i;
          break;
        }
      }
    }
  }
}

TEST(ReadBack, SheetsInMemoryAreReadAsSheetFiles) {
  // 100 pixel rows: one row of ten tiles, cut from the bottom 64 rows.
  const tilesheet t = sheetfrombytes(bytes(sheet(100)), "s");
  ASSERT_EQ(t.tilecount(), 10);
  // Tile 3's top-left pixel is sheet column 192, picture row 36.
  EXPECT_EQ(t.tilerow(3, 0)[0], sheetpixel(192, 36));
  // The opposite corner of the same tile: column 192 + 63 and row 36 + 63.
  EXPECT_EQ(t.tilerow(3, 63)[63], sheetpixel(255, 99));
  // A sheet whose pixels end early lacks its top tiles.
  auto cut = bytes(sheet(128));
  // Of the 128 rows of 640 bytes, 100 remain behind the 1078 bytes that precede the pixels. Bitmap
  // rows are stored from the bottom up, so the 28 lost rows are the top ones: tiles 0 to 9 are
  // incomplete, while 10 to 19, in the lower 64 rows, are whole. Tile 20 is past the sheet's end.
  cut.resize(1078 + 640 * 100);
  const tilesheet c = sheetfrombytes(cut, "s");
  EXPECT_TRUE(c.hastile(10));
  EXPECT_FALSE(c.hastile(0));
  EXPECT_FALSE(c.hastile(20));
  // One byte less than what precedes the pixels.
  EXPECT_THROW(sheetfrombytes(std::vector<uint8_t>(1077, 0), "short"), refusal);
  // Tiles a world file lacks draw grey: their numbers go beyond the sheet.
  drawtiles world{sheetfrombytes(bytes(sheet(128)), "s"), 13};
  // The limit of 13 decides, not the sheet: tile 19 is on the sheet of 20 and is still replaced by
  // 65535. Without a sheet and a limit, as in the next check, the numbers pass unchanged.
  EXPECT_EQ(world.drawable({0, 12, 13, 19, 400}), (std::vector<uint16_t>{0, 12, 65535, 65535, 65535}));
  EXPECT_EQ(drawtiles{}.drawable({13, 400}), (std::vector<uint16_t>{13, 400}));
}

TEST(ReadBack, ExtractWritesTheContainersFiles) {
  kvtest::workfolder wf;
  writefile("w/map.cfg", "cfg");
  // 600 bytes take more than one block of 512, so the file's second block is covered as well. The
  // capital letter in Sub shows that paths in the container are in lower case.
  writefile("w/Sub/x.dat", std::string(600, 'x'));
  writefile("w/empty", "");
  packfolder("w", "out.kvmap");
  const kvmapfile c = readkvmap("out.kvmap");
  // The folder counts as an entry of its own beside the three files, and extractkvmap reports it
  // among what it wrote too.
  ASSERT_EQ(c.entries.size(), 4u);
  EXPECT_EQ(c.entries[2].path, "sub");
  EXPECT_EQ(c.entries[3].path, "sub\\x.dat");
  EXPECT_EQ(c.entries[3].depth, 1);
  EXPECT_EQ(c.rootcount, 3u);
  const auto written = extractkvmap(c, "dest");
  EXPECT_EQ(written.size(), 4u);
  EXPECT_EQ(readfile("dest/map.cfg"), bytes("cfg"));
  EXPECT_EQ(readfile("dest/sub/x.dat"), bytes(std::string(600, 'x')));
  EXPECT_TRUE(fs::is_regular_file("dest/empty"));
  EXPECT_EQ(filesin("dest"), (std::vector<std::string>{"empty", "map.cfg"}));  // no temporaries
  // Extracting again replaces the files.
  extractkvmap(c, "dest");
  EXPECT_EQ(readfile("dest/sub/x.dat").size(), 600u);
}

TEST(ReadBack, ExtractRefusesAFolderThatIsASymbolicLink) {
  kvtest::workfolder wf;
  writefile("w/sub/x.dat", "x");
  packfolder("w", "out.kvmap");
  fs::create_directories("dest");
  fs::create_directories("outside");
  // A relative link target is resolved from the folder that holds the link, so this leads from
  // dest to the folder outside beside it.
  fs::create_directory_symlink("../outside", "dest/sub");
  EXPECT_THROW(extractkvmap(readkvmap("out.kvmap"), "dest"), ioerror);
  // An extraction that followed the link would have put x.dat here.
  EXPECT_TRUE(fs::is_empty("outside"));
}

// A container of a root with the files "ab" (600 bytes) and "cd" (10 bytes)
// and the folder "sub" holding "x" (5 bytes), with the offsets to damage it.
struct sample {
  std::vector<uint8_t> b;
  // The root directory is block 1, at byte 512. An entry is a length byte, the name and 18 more
  // bytes, hence 21 bytes for a name of two letters and 22 for "sub".
  size_t ab = 512, cd = 512 + 21, sub = 512 + 42;  // root entries (ab, cd, sub: 21, 21, 22 bytes)
  // These stay 0 until makesample has looked up where the packer put the directory of sub.
  size_t link = 0, x = 0;                          // entries of sub's directory
};

sample makesample() {
  kvtest::workfolder wf;
  writefile("w/ab", std::string(600, 'a'));
  writefile("w/cd", std::string(10, 'c'));
  writefile("w/sub/x", "xxxxx");
  packfolder("w", "out.kvmap");
  sample s;
  s.b = readfile("out.kvmap");
  // The block number stands two bytes behind the name: past the length byte and the three letters
  // of "sub", then two more, which is byte 554 + 6 = 560.
  const uint32_t subblock = u32at(s.b, s.sub + 1 + 3 + 2);
  s.link = size_t{subblock} * 512;
  // The first entry of a subfolder is the link to its parent. Its name has two letters, so it
  // takes 21 bytes and "x" follows.
  s.x = s.link + 21;
  return s;
}

// Writes v with its lowest byte first, so 4000 becomes A0 0F 00 00. There is no bounds check: at +
// 3 must lie inside b.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(ReadBack, DamagedContainersAreRefused) {
  const sample s = makesample();
  // Checks that the offsets hit what they are meant to: the name lengths of "ab" and "sub", and
  // the first dot of the parent link. Should the packer's layout change, the test stops here
  // instead of damaging unrelated bytes.
  ASSERT_EQ(s.b[s.ab], 2);
  ASSERT_EQ(s.b[s.sub], 3);
  ASSERT_EQ(s.b[s.link + 1], '.');
  // The unchanged bytes must parse, or the refusals below would prove nothing about the damage.
  ASSERT_NO_THROW(parsekvmap(s.b, "ok.kvmap"));

  struct damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    // A part of the expected message, so that a container refused for some other reason does not
    // pass.
    const char* says;
  };
  // In an entry the block number is found two bytes behind the name and the size six bytes behind
  // it. For "cd" the name ends at s.cd + 3, for "sub" at s.sub + 4. Block 0 is the header, block 1
  // the root directory, and block 4000 starts at byte 2,048,000, far beyond this small container.
  // The overlap is made by giving "cd" the block number of "ab".
  const std::vector<damage> table = {
      {"truncated inside a file", [](auto& b) { b.erase(b.end() - 600, b.end()); }, "за пределы файла"},
      {"truncated inside the header", [](auto& b) { b.erase(b.begin() + 700, b.end()); }, "короче заголовка"},
      {"not a container", [](auto& b) { b[15] = 'X'; }, "нет заголовка"},
      {"root directory beyond the end", [](auto& b) { put32(b, 3, 4000); }, "за пределы"},
      {"file beyond the end", [&](auto& b) { put32(b, s.cd + 3 + 2, 4000); }, "за пределы"},
      {"size beyond the end", [&](auto& b) { put32(b, s.cd + 3 + 6, 1u << 30); }, "за конец"},
      {"file in the header", [&](auto& b) { put32(b, s.cd + 3 + 2, 0); }, "за пределы"},
      {"folder looping to the root", [&](auto& b) { put32(b, s.sub + 4 + 2, 1); }, "петля"},
      {"parent link pointing elsewhere", [&](auto& b) { put32(b, s.link + 3 + 2, 7); }, "родительскую"},
      {"name \"..\"", [&](auto& b) { b[s.ab + 1] = '.'; b[s.ab + 2] = '.'; }, "не простое имя"},
      {"name with a slash", [&](auto& b) { b[s.ab + 2] = '/'; }, "не простое имя"},
      {"name with a backslash", [&](auto& b) { b[s.x + 1] = '\\'; }, "не простое имя"},
      {"name twice", [&](auto& b) { b[s.cd + 1] = 'a'; b[s.cd + 2] = 'b'; }, "дважды"},
      {"files overlapping", [&](auto& b) { put32(b, s.cd + 3 + 2, u32at(b, s.ab + 3 + 2)); }, "перекрываются"},
  };
  for (const damage& d : table) {
    SCOPED_TRACE(d.what);
    // The damage is done to a copy, so the rows do not add up and their order does not matter.
    std::vector<uint8_t> b = s.b;
    d.apply(b);
    const std::string why = refusaltext([&] { parsekvmap(b, "bad.kvmap"); });
    EXPECT_NE(why.find("«bad.kvmap»"), std::string::npos) << why;
    EXPECT_NE(why.find(d.says), std::string::npos) << why;
  }
}

TEST(ReadBack, HostileContainerWritesNothing) {
  // makesample opens a workfolder of its own, so it runs before the one this test works in.
  const sample s = makesample();
  kvtest::workfolder wf;
  std::vector<uint8_t> b = s.b;
  b[s.x + 1] = '.';  // the file "x" in sub becomes "."
  writefile("evil.kvmap", b);
  EXPECT_THROW(readsavedmap("evil.kvmap"), refusal);
  // Reading and extracting stand in one statement because it does not matter here which of them
  // refuses, only that dest is not created.
  EXPECT_THROW(extractkvmap(readkvmap("evil.kvmap"), "dest"), refusal);
  EXPECT_FALSE(fs::exists("dest"));
  EXPECT_EQ(filesin("."), (std::vector<std::string>{"evil.kvmap"}));
}

TEST(ReadBack, DamagedWorldFilesAreRefused) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(6, 5);
  const fs::path file = save(g, 3);
  const std::vector<uint8_t> good = readfile(file);
  // Three bytes for each of the 30 cells and 4097 for each of the 20 tiles, 64 x 64 pixels and one
  // byte more: 779 + 90 + 81940 = 82809.
  ASSERT_EQ(good.size(), 779u + 3 * 30 + 4097 * 20);
  struct damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    const char* says;
  };
  // The tile count follows the first nine bytes and the 90 bytes of grids. Raising it from 20 to
  // 21 makes the file 4097 bytes shorter than its header promises, so it fails the same length
  // check as a byte too few or too many. Cutting at byte 50 ends the file inside the grids, before
  // the count can be read.
  const std::vector<damage> table = {
      {"truncated in the grids", [](auto& b) { b.erase(b.begin() + 50, b.end()); }, "обрывается"},
      {"truncated in the tiles", [](auto& b) { b.pop_back(); }, "вместо"},
      {"a byte too many", [](auto& b) { b.push_back(0); }, "вместо"},
      {"TileN too large", [](auto& b) { b[9 + 90] = 21; }, "вместо"},
      {"width 0", [](auto& b) { b[5] = 0; }, "нулевой"},
      {"header only", [](auto& b) { b.erase(b.begin() + 7, b.end()); }, "короче"},
  };
  for (const damage& d : table) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> b = good;
    d.apply(b);
    writefile("bad.wrl", b);
    const std::string why = refusaltext([&] { readsavedmap("bad.wrl"); });
    EXPECT_NE(why.find("bad.wrl"), std::string::npos) << why;
    EXPECT_NE(why.find(d.says), std::string::npos) << why;
  }
}

TEST(ReadBack, DamagedNativePiecesAreRefused) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(8, 4);
  const fs::path cfg = save(g, 2);
  const auto goodcfg = readfile(cfg);
  const auto gooddat = readfile("maps/Random.dat");
  const auto goodbmp = readfile("maps/Random-minimap.bmp");
  // Replaces the whole description. cp turns the UTF-8 literal into the code page that the saved
  // files use.
  auto withcfg = [&](const std::string& text) { writefile(cfg, cp(text)); };

  // The grid's name climbs out of the folder. A piece must be named as a file beside the
  // description, so this is refused by its name alone.
  withcfg("Размерx=8\r\nРазмерy=4\r\nКарта=../Random.dat\r\nБлоки=a\r\nПроходимость=b\r\nМиникарта=Random-minimap.bmp\r\n");
  EXPECT_NE(refusaltext([&] { readsavedmap(cfg); }).find("не файл рядом"), std::string::npos);
  // The message has to name the key that is missing.
  withcfg("Размерx=8\r\nКарта=Random.dat\r\n");
  EXPECT_NE(refusaltext([&] { readsavedmap(cfg); }).find("Размерy"), std::string::npos);
  withcfg("Размерx=0\r\nРазмерy=4\r\nКарта=Random.dat\r\nБлоки=a\r\nПроходимость=b\r\nМиникарта=Random-minimap.bmp\r\n");
  EXPECT_NE(refusaltext([&] { readsavedmap(cfg); }).find("размер"), std::string::npos);
  // The good description goes back first, so that the refusals below come from the damaged pieces.
  writefile(cfg, goodcfg);

  // One byte short of the two bytes for each of the 32 tiles.
  writefile("maps/Random.dat", std::vector<uint8_t>(gooddat.begin(), gooddat.end() - 1));
  EXPECT_NE(refusaltext([&] { readsavedmap(cfg); }).find("сетка тайлов"), std::string::npos);
  writefile("maps/Random.dat", gooddat);

  auto bmp = goodbmp;
  // The low byte of the width: 9 no longer agrees with the 8 in the description, although the grid
  // file is intact.
  bmp[18] = 9;  // width field
  writefile("maps/Random-minimap.bmp", bmp);
  EXPECT_NE(refusaltext([&] { readsavedmap(cfg); }).find("не совпадает"), std::string::npos);
  // The header is right again, but the pixels end four bytes early.
  writefile("maps/Random-minimap.bmp", std::vector<uint8_t>(goodbmp.begin(), goodbmp.end() - 4));
  EXPECT_NE(refusaltext([&] { readsavedmap(cfg); }).find("обрывается"), std::string::npos);

  fs::remove("maps/Random-minimap.bmp");
  // A piece that cannot be opened is an ioerror; refusal is kept for files that were read and
  // found wrong.
  EXPECT_THROW(readsavedmap(cfg), ioerror);
  writefile("maps/other.bin", "not a map");
  EXPECT_NE(refusaltext([&] { readsavedmap("maps/other.bin"); }).find("не сохранённая"),
            std::string::npos);
  EXPECT_THROW(readsavedmap("maps"), ioerror);  // a folder
}

namespace {

// The lines of a description as saved in the open mode, for a map width x
// height whose pieces are dat and minimap.
std::string descriptionof(const std::string& width, const std::string& height, const std::string& dat,
                          const std::string& minimap) {
  // The sizes come in as text, so a test can write numbers that no 32-bit integer holds, or other
  // notations. The result has six lines.
  return "Размерx=" + width + "\r\nРазмерy=" + height + "\r\nКарта=" + dat + "\r\nБлоки=a\r\nПроходимость=b\r\nМиникарта=" +
         minimap + "\r\n";
}

}  // namespace

TEST(ReadBack, BlankDescriptionLinesCostNothingAndDescriptionsAreBounded) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(8, 4);
  const fs::path cfg = save(g, 2);
  const std::string lines = descriptionof("8", "4", "Random.dat", "Random-minimap.bmp");
  // Blank lines, however many, around and between the lines that count.
  const std::string blank(100000, '\n');
  std::string spaced = blank;
  // The \r of a line passes through before its \n, so the line keeps its own ending and two blank
  // ones follow, one ending in \r\n and one in \n.
  for (char c : lines) spaced += c == '\n' ? std::string("\n\r\n\n") : std::string(1, c);
  writefile(cfg, cp(spaced + blank));
  savedmap m = readsavedmap(cfg);
  // Only the six lines with content count, not the 200,000 and more blank ones around them.
  EXPECT_EQ(m.description.size(), 6u);
  EXPECT_EQ(m.tilemap, g.map->tilemap);

  // The same description inside a container.
  writefile("w/map.cfg", cp(blank + descriptionof("8", "4", "map.dat", "minimap.bmp")));
  // The pieces take the names that the description in the container gives them, not those of the
  // open mode.
  fs::copy_file("maps/Random.dat", "w/map.dat");
  fs::copy_file("maps/Random-minimap.bmp", "w/minimap.bmp");
  packfolder("w", "c.kvmap");
  m = readsavedmap("c.kvmap");
  EXPECT_EQ(m.description.size(), 6u);
  EXPECT_EQ(m.tilemap, g.map->tilemap);

  // Up to maxdescriptionlines lines are a description, one more is refused.
  std::string more;
  // Counting starts at 6 because the description already has six lines. The added ones carry a key
  // the map does not need and still count towards the limit.
  for (size_t i = 6; i < maxdescriptionlines; ++i) more += "x=" + std::to_string(i) + "\n";
  writefile(cfg, cp(lines + more));
  EXPECT_EQ(readsavedmap(cfg).description.size(), maxdescriptionlines);
  writefile(cfg, cp(lines + more + "one=more\n"));
  EXPECT_NE(refusaltext([&] { readsavedmap(cfg); }).find("больше 1024 строк"), std::string::npos);
}

TEST(ReadBack, SizesBeyond32BitsAreRefusedNotWrapped) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(8, 4);
  const fs::path cfg = save(g, 2);
  // Each of these wraps to the map's own size, 8 x 4.
  for (auto [w, h] : {std::pair{"4294967304", "4"}, std::pair{"8", "4294967300"}, std::pair{"-4294967288", "4"},
                      std::pair{"8", "$100000004"}, std::pair{"18446744073709551624", "4"}}) {
    SCOPED_TRACE(std::string(w) + " x " + h);
    // The values are 2^32 + 8, 2^32 + 4, 8 - 2^32, 2^32 + 4 written in hexadecimal, and 2^64 + 8,
    // which would wrap to 8 even in 64 bits. Since the pieces on disk fit 8 x 4, a wrapped size
    // would be read without complaint.
    writefile(cfg, cp(descriptionof(w, h, "Random.dat", "Random-minimap.bmp")));
    const std::string why = refusaltext([&] { readsavedmap(cfg); });
    EXPECT_NE(why.find("недопустимый размер карты"), std::string::npos) << why;
  }
  // The true size still reads, so the refusals above were about the numbers and not about the
  // pieces.
  writefile(cfg, cp(descriptionof("8", "4", "Random.dat", "Random-minimap.bmp")));
  EXPECT_EQ(readsavedmap(cfg).width, 8);
}

TEST(ReadBack, OpenModePiecesAreNeverReadThroughLinks) {
  struct linkcase {
    const char* what;
    const char* piece;   // the piece replaced by a link
    const char* target;  // where the link leads, from maps/
  };
  // The second case leads to a good copy in the same folder and fails as well: being a link is
  // what counts, not where it leads.
  const std::vector<linkcase> cases = {
      {"grid leading out of the folder", "Random.dat", "../private/secret.dat"},
      {"grid leading to a file beside it", "Random.dat", "copy.dat"},
      {"minimap leading out of the folder", "Random-minimap.bmp", "../private/secret.bmp"},
  };
  for (const linkcase& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    makefolders();
    genstate g = mapstate(8, 4);
    const fs::path cfg = save(g, 2);
    fs::create_directories("private");
    // The targets are exact copies of the pieces, so a reader that followed the link would succeed
    // and the test would notice.
    fs::copy_file("maps/Random.dat", "private/secret.dat");
    fs::copy_file("maps/Random.dat", "maps/copy.dat");
    fs::copy_file("maps/Random-minimap.bmp", "private/secret.bmp");
    const std::string piece = std::string("maps/") + c.piece;
    // A link cannot be created under a name that is still taken.
    fs::remove(piece);
    fs::create_symlink(c.target, piece);
    const kvtest::failure f = kvtest::ioerrorof([&] { readsavedmap(cfg); });
    EXPECT_EQ(f.message, "Invalid filename");
    // The error names the piece as the description gives it, not the target behind the link.
    EXPECT_EQ(f.path, piece);
  }
}

TEST(ReadBack, ExtractChecksEveryNameBeforeWritingAny) {
  kvtest::workfolder wf;
  writefile("w/a.txt", "first");
  // "a.txt" comes before "sub", so an extraction that checked names only while writing would
  // already have written it when it reached the long one.
  writefile("w/sub/" + std::string(200, 'x'), "long");
  packfolder("w", "ok.kvmap");
  std::vector<uint8_t> b = readfile("ok.kvmap");
  // 200 Windows-1251 letters "а": 400 bytes once in UTF-8, past the file
  // system's limit of 255 for one name.
  const auto at = std::search_n(b.begin(), b.end(), 200, uint8_t{'x'});
  ASSERT_NE(at, b.end());
  // The letters are replaced one byte for one byte, so the name length and the offsets in the
  // container stay right and only the extraction can object.
  std::fill_n(at, 200, uint8_t{0xE0});
  writefile("long.kvmap", b);
  const kvmapfile c = readkvmap("long.kvmap");
  const kvtest::failure f = kvtest::ioerrorof([&] { extractkvmap(c, "dest"); });
  EXPECT_EQ(f.message, "Недопустимое имя файла");
  EXPECT_EQ(f.path, "dest/sub/" + toutf8(std::string(200, '\xE0')));
  EXPECT_FALSE(fs::exists("dest"));
  // The same container with a short name extracts whole.
  EXPECT_EQ(extractkvmap(readkvmap("ok.kvmap"), "dest").size(), 3u);
}

TEST(ReadBack, FoldersListTheirEntriesRightBehindThem) {
  kvtest::workfolder wf;
  for (const char* f : {"w/a/x", "w/a/y/z", "w/b/q", "w/c"}) writefile(f, f);
  packfolder("w", "tree.kvmap");
  const kvmapfile c = readkvmap("tree.kvmap");
  std::vector<std::string> paths;
  for (const kvmapentry& e : c.entries) paths.push_back(e.path + (e.folder ? "\\" : ""));
  // A folder is followed at once by its whole content, subfolders included, before its next
  // sibling. The entries below a folder therefore form one unbroken run: the three behind "a" end
  // where "b" begins.
  EXPECT_EQ(paths, (std::vector<std::string>{"a\\", "a\\x", "a\\y\\", "a\\y\\z", "b\\", "b\\q", "c"}));
  // Only a, b and c lie in the root, although there are seven entries in all.
  EXPECT_EQ(c.rootcount, 3u);
}
