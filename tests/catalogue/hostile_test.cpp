// The catalogue among hostile files: links out of the maps folder, FIFOs and
// dangling links in the listing, oversized files, and names written in
// another letter case of Cyrillic.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/maptypes.h"
#include "catalogue/parsefile.h"
#include "catalogue/typefiles.h"
#include "generation/genstate.h"
#include "output/presets.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "testsupport.h"

using namespace kv;
using kvtest::cp;
using kvtest::writefile;
namespace fs = std::filesystem;

namespace {

// Relative to the current directory, so a test has to create its kvtest::workfolder before it
// writes anything here.
const fs::path typesdir = "maps/randomizer";

void writedesc(const std::string& name, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += cp(l) + "\r\n";
  writefile(typesdir / name, bytes);
}

// The error loadmaptypes ends with ("" when none) and the names it listed.
std::string load(genstate& g, std::string* path = nullptr) {
  setdefaults(g);
  try {
    loadmaptypes(g.mapsdir, g.maptypes);
  } catch (const ioerror& e) {
    // Stands ahead of the kverror handler so that the path is kept should ioerror derive from it.
    // Without an error *path stays as the caller left it.
    if (path) *path = e.path();
    return e.what();
  } catch (const kverror& e) {
    if (path) *path = "";
    return e.what();
  }
  return "";
}

// 776 bytes are the exact size a palette read needs: 8 for minicolors and 768 for 256 colours of
// three bytes. One byte fewer would end the accepted cases in a read error.
std::string palette() { return std::string(776, '\7'); }

}  // namespace

TEST(HostileCatalogue, NamesLeadingOutOfTheMapsFolderThroughLinksAreRefused) {
  struct linkcase {
    std::string line;  // UTF-8
    bool refused;
  };
  // The third name shows why the text alone cannot decide. Read as text, deep\x\..\.. comes back
  // to the types folder. Followed on disk, deep leads to outside/a/b, so x\..\.. ends in
  // outside/a, where land.txt does exist.
  const std::vector<linkcase> cases = {
      {"Палитра=out\\p.pal", true},             // a linked folder leading out
      {"Палитра=leak.pal", true},               // a linked file leading out
      {"Землеправ=deep\\x\\..\\..\\land.txt", true},  // ".." behind a link
      {"Палитра=alias\\p.pal", false},          // a link that stays inside
      {"Препятствия=inside.obs", false},
  };
  for (const linkcase& c : cases) {
    SCOPED_TRACE(c.line);
    kvtest::workfolder wf;
    writefile("outside/p.pal", palette());
    writefile("outside/a/land.txt", "1:2\r\n");
    fs::create_directories("outside/a/b/x");
    writefile(typesdir / "real/p.pal", palette());
    // Two zero bytes are an obstacle count of 0, a complete file without shapes, so the accepted
    // link case ends without an error.
    writefile(typesdir / "real/o.obs", std::string(2, '\0'));
    // A relative link target counts from the folder that holds the link, so ../../ climbs from
    // maps/randomizer to the work folder.
    fs::create_directory_symlink("../../outside", typesdir / "out");
    fs::create_directory_symlink("../../outside/a/b", typesdir / "deep");
    fs::create_symlink("../../outside/p.pal", typesdir / "leak.pal");
    fs::create_directory_symlink("real", typesdir / "alias");
    fs::create_symlink("real/o.obs", typesdir / "inside.obs");
    writedesc("a.nfo", {"Имя=А", c.line});
    genstate g;
    EXPECT_EQ(load(g), c.refused ? "Invalid filename" : "");
  }
}

TEST(HostileCatalogue, SpecialFilesAndDanglingLinksInTheListingArePassedOver) {
  kvtest::workfolder wf;
  writedesc("b.nfo", {"Имя=Бэ"});
  writedesc("d.nfo", {"Имя=Дэ"});
  // Opening a FIFO for reading normally blocks until a writer appears, so a listing that tried to
  // open this one would hang the test instead of failing it.
  ASSERT_EQ(mkfifo("maps/randomizer/a.nfo", 0644), 0);
  fs::create_symlink("missing.nfo", typesdir / "c.nfo");
  fs::create_symlink("d.nfo", typesdir / "e.nfo");  // a link to a file is a file
  writefile(typesdir / "x.sav", std::string(32, '\1'));
  ASSERT_EQ(mkfifo("maps/randomizer/w.sav", 0644), 0);
  fs::create_symlink("gone.sav", typesdir / "y.sav");
  genstate g;
  EXPECT_EQ(load(g), "");
  std::vector<std::string> names;
  for (const mapsdbtyp& t : g.maptypes) names.push_back(toutf8(t.listname));
  EXPECT_EQ(names, (std::vector<std::string>{"Бэ", "Дэ", "Дэ"}));
  std::vector<text> presets;
  loadpresets(g, presets);
  EXPECT_EQ(presets, std::vector<text>{"x"});
}

TEST(HostileCatalogue, OpeningAFifoIsRefusedAtOnce) {
  kvtest::workfolder wf;
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  try {
    infile in("fifo");
    FAIL() << "no error";
  } catch (const ioerror& e) {
    EXPECT_STREQ(e.what(), "File access denied");
  }
  std::vector<parserectyp> list;
  EXPECT_THROW(parsefile("fifo", list), ioerror);
}

TEST(HostileCatalogue, OversizedFilesAreRefusedNamingThem) {
  struct sizecase {
    std::string file, line;  // the oversized file under maps/randomizer; its line
  };
  const std::vector<sizecase> cases = {
      {"big.nfo", ""},
      {"big.pal", "Палитра=big.pal"},
      {"big.land", "Землеправ=big.land"},
      {"big.shore", "Берег=big.shore"},
      {"big.obs", "Препятствия=big.obs"},
  };
  for (const sizecase& c : cases) {
    SCOPED_TRACE(c.file);
    kvtest::workfolder wf;
    if (!c.line.empty()) writedesc("a.nfo", {"Имя=А", c.line});
    writefile(typesdir / c.file, "1:2\r\n");
    fs::resize_file(typesdir / c.file, maxsmallfile + 1);  // sparse: no 4 MiB written
    genstate g;
    std::string message = load(g);
    EXPECT_NE(message.find("Файл слишком велик"), std::string::npos) << message;
    EXPECT_NE(message.find("maps/randomizer/" + c.file), std::string::npos) << message;
    // Exactly the bound is still read.
    fs::resize_file(typesdir / c.file, maxsmallfile);
    message = load(g);
    // Just the size message is ruled out: the zero bytes added by resize_file may still lead to
    // some other error.
    EXPECT_EQ(message.find("Файл слишком велик"), std::string::npos) << message;
  }
}

TEST(HostileCatalogue, CyrillicNamesMatchInAnyLetterCaseExactMatchFirst) {
  kvtest::workfolder wf;
  // Ё and Ў lie outside the main А to я run of Windows-1251, so a case rule that merely shifts
  // that run by 32 would miss ёлки.txt and Ўў.txt.
  writedesc("a.nfo", {"Имя=А", "Палитра=Лес\\ПАЛИТРА.pal", "Берег=ёлки.txt", "Землеправ=Ўў.txt"});
  std::string pal = palette();
  // The first byte ends up in minicolors[0], so it tells which of the palette files was read.
  pal[0] = 1;
  writefile(typesdir / "лес/палитра.pal", pal);
  writefile(typesdir / "ЁЛКИ.TXT", "3-2:1;14\r\n");
  writefile(typesdir / "ўЎ.txt", "5:2\r\n");
  genstate g;
  ASSERT_EQ(load(g), "");
  EXPECT_EQ(g.maptypes[0].minicolors[0], 1);
  EXPECT_EQ(g.maptypes[0].shoretile[0], 14);
  EXPECT_EQ(g.maptypes[0].landmask[0], 5);

  // With both spellings present the exact one is taken.
  pal[0] = 2;
  writefile(typesdir / "Лес/ПАЛИТРА.pal", pal);
  // g is loaded a second time without being emptied; entry 0 showing the new palette means the
  // list is replaced, not appended to.
  ASSERT_EQ(load(g), "");
  EXPECT_EQ(g.maptypes[0].minicolors[0], 2);
}
