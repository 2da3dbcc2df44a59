/*
 * Checks how DOS-style paths reach files on a disk that tells letter case apart, and how listing,
 * matching, reading and writing behave on top of that. Each test that touches the disk first makes
 * a work folder, and its relative paths lie there. Files are mostly laid out through the test
 * helpers with exact disk names, then looked up through the platform calls with backslashes, other
 * letter case or Windows-1251 bytes. Failures are compared by their message text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folderindex.h"
#include "testsupport.h"

using namespace kv;
using kvtest::writefile;
namespace fs = std::filesystem;

TEST(HostPath, BackslashesAndLetterCase) {
  kvtest::workfolder wf;
  writefile("Maps/RandomIzer/Desc.NFO", "x");
  // Each part of the path is matched on its own, whatever its letter case, and the answer carries
  // the spelling found on disk.
  EXPECT_EQ(hostpath("maps\\randomizer\\desc.nfo"), fs::path("Maps/RandomIzer/Desc.NFO"));
  EXPECT_EQ(hostpath("MAPS/randomizer\\DESC.nfo"), fs::path("Maps/RandomIzer/Desc.NFO"));
  // A file still to be created keeps the name as written below the resolved folder.
  EXPECT_EQ(hostpath("maps\\new.kvmap"), fs::path("Maps/new.kvmap"));
  // Neither the folder nor the file exists here, so both parts stay as written and only the
  // separator changes.
  EXPECT_EQ(hostpath("temp\\map.dat"), fs::path("temp/map.dat"));
}

TEST(HostPath, AFolderIndexMatchesNamesAsTheFolderListingDoes) {
  kvtest::workfolder wf;
  // Holds the awkward names: two that differ only in letter case, one in Cyrillic, one that
  // Windows-1251 cannot hold, and a file one folder deeper.
  for (const char* n : {"Maps/b.nfo", "Maps/B.NFO", "Maps/Лес.nfo", "Maps/日.nfo", "Maps/sub/x"}) writefile(n, "x");
  folderindex index(hostpath("maps"));
  for (const char* p : {"maps\\B.nfo", "MAPS\\b.NFO", "maps\\ЛЕС.NFO", "maps\\?.nfo", "maps\\SUB\\X", "maps\\new"}) {
    SCOPED_TRACE(p);
    // The lookup without an index is the measure: an index may save work but must never change the
    // answer.
    EXPECT_EQ(hostpath(kvtest::cp(p), &index), hostpath(kvtest::cp(p)));
  }
  // A name made since the listing: an exact one is seen on disk, one in
  // another letter case once noted.
  writefile("Maps/New.kvmap", "x");
  EXPECT_EQ(hostpath("maps\\New.kvmap", &index), fs::path("Maps/New.kvmap"));
  // Until the name is noted the path comes back as asked, and no such file exists. After added()
  // the same call finds the real spelling.
  EXPECT_EQ(hostpath("maps\\NEW.kvmap", &index), fs::path("Maps/NEW.kvmap"));
  index.added("New.kvmap");
  EXPECT_EQ(hostpath("maps\\NEW.kvmap", &index), fs::path("Maps/New.kvmap"));
  EXPECT_TRUE(fileexists("maps\\new.KVMAP", &index));
}

TEST(HostPath, Cp1251NamesAreUtf8OnDisk) {
  kvtest::workfolder wf;
  writefile("maps/Лес.nfo", "x");
  EXPECT_TRUE(fileexists(kvtest::cp("maps\\Лес.nfo")));
  EXPECT_TRUE(fileexists(kvtest::cp("MAPS\\Лес.NFO")));
  // A name Windows-1251 cannot hold is listed with '?' and still opened.
  writefile("maps/日.nfo", "abc");
  auto list = listdir("maps\\*.nfo");
  ASSERT_EQ(list.size(), 2u);
  // '?' sorts ahead of the Cyrillic name, whose Windows-1251 bytes are all above 127.
  EXPECT_EQ(list[0].name, "?.nfo");
  // The three bytes prove which file was opened: the other one holds a single byte.
  EXPECT_EQ(readwholefile("maps\\" + list[0].name).size(), 3u);
}

TEST(ListDir, SortedCaseInsensitiveWithAttributes) {
  kvtest::workfolder wf;
  for (const char* n : {"b.nfo", "A.NFO", "_z.nfo", "c.txt", ".hidden.nfo", "a.nfo"})
    writefile(fs::path("d") / n, "12345");
  fs::create_directories("d/dir.nfo");
  auto list = listdir("d\\*.nfo");
  std::vector<std::string> names;
  for (auto& e : list) names.push_back(e.name);
  // '_' comes after the letters, as it does when they are compared as capitals: 'D' is 68, '_' is
  // 95, 'd' is 100. Names equal but for case still have a fixed order, A.NFO before a.nfo.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden.nfo", "A.NFO", "a.nfo", "b.nfo", "dir.nfo", "_z.nfo"}));
  EXPECT_TRUE(list[0].hidden);
  EXPECT_TRUE(list[0].regular);
  EXPECT_FALSE(list[1].hidden);
  EXPECT_EQ(list[1].size, 5u);
  EXPECT_TRUE(list[4].folder);
  EXPECT_FALSE(list[4].regular);
  // Six files and one folder; the hidden file is counted too.
  EXPECT_EQ(listdir("d\\*.*").size(), 7u);
  // A missing folder lists as empty and is not an error.
  EXPECT_TRUE(listdir("nowhere\\*.*").empty());
}

TEST(Wildcard, Patterns) {
  EXPECT_TRUE(wildcardmatch("*.nfo", "x.NFO"));
  // As in DOS, "*.*" also takes a name without a dot, while "*.sav" below does need its dot.
  EXPECT_TRUE(wildcardmatch("*.*", "noext"));
  EXPECT_FALSE(wildcardmatch("*.nfo", "x.nfo.bak"));
  EXPECT_TRUE(wildcardmatch("t?le-*.bmp", "tile-12.bmp"));
  EXPECT_FALSE(wildcardmatch("*.sav", "sav"));
}

TEST(Files, ErrorTexts) {
  kvtest::workfolder wf;
  fs::create_directories("maps");
  writefile("maps/short.dat", "ab");
  // Gives the text of an ioerror, or "no error" if the action went through.
  auto message = [](auto&& action) -> std::string {
    try {
      action();
    } catch (const ioerror& e) {
      return e.what();
    }
    return "no error";
  };
  // A missing file and a missing folder have different texts, and a folder opened as a file has a
  // third.
  EXPECT_EQ(message([] { infile f("maps\\missing.dat"); }), "File not found");
  EXPECT_EQ(message([] { infile f("nofolder\\x.dat"); }), "Invalid filename");
  EXPECT_EQ(message([] { outfile f("nofolder\\x.dat"); }), "Invalid filename");
  EXPECT_EQ(message([] { infile f("maps"); }), "File access denied");
  // Asking for three bytes of a two-byte file throws; the caller gets no short count.
  EXPECT_EQ(message([] {
              infile f("maps\\short.dat");
              char b[3];
              f.read(b, 3);
            }),
            "Read beyond end of file");
  try {
    infile f("maps\\missing.dat");
  } catch (const ioerror& e) {
    EXPECT_EQ(e.usertext(), "File not found.\nmaps/missing.dat");
  }
  EXPECT_EQ(errnotext(ENOSPC), "Disk full");
  EXPECT_EQ(errnotext(EMFILE), "Too many open files");
  // An error without a text of its own falls back to its number; EIO is 5.
  EXPECT_EQ(errnotext(EIO), "I/O error 5");
}

TEST(Files, TextLinesAndWrites) {
  kvtest::workfolder wf;
  writefile("t.txt", std::string("a\r\nb\nc\rd\r\n\r\nlast"));
  // A line ends at the line feed and carriage returns are dropped wherever they stand, so "c\rd"
  // becomes "cd". The empty line is kept, and the last line counts without a line end.
  EXPECT_EQ(readtextlines("t.txt"), (std::vector<text>{"a", "b", "cd", "", "last"}));
  writetextfile("u.txt", {"X=1", "Y=2"});
  auto bytes = kvtest::readfile("u.txt");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "X=1\r\nY=2\r\n");
  // The shorter content replaces all ten bytes of the old file, leaving no tail.
  writewholefile("u.txt", "z", 1);
  EXPECT_EQ(kvtest::readfile("u.txt").size(), 1u);
  deletefile("u.txt");
  deletefile("u.txt");  // a missing file is no error
  EXPECT_FALSE(fileexists("u.txt"));
}
