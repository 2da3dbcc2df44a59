/*
 * Packs small folders into a container and checks the result both as raw bytes and as the tree
 * that readkvmap builds from it. Everything is laid out in 512-byte blocks: the header in block 0,
 * the root directory from block 1, then the contents of files and subfolders, with zeros up to the
 * next block boundary. Expected start blocks and sizes follow from that layout and the sorted
 * order of the names. The tests pack from a fresh work folder, mostly through pack, which writes
 * out.kvmap and reads it back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kvmapreader.h"
#include "output/container.h"
#include "outputfixture.h"
#include "platform/errors.h"
#include "testsupport.h"

using namespace kv;
using namespace outtest;
using kvtest::readfile;
using kvtest::writefile;
namespace fs = std::filesystem;

namespace {

std::string filled(size_t n, char seed) {
  std::string s(n, 0);
  // Neighbouring bytes differ by 31 modulo 256, so contents shifted by a few bytes do not compare
  // equal.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 31);
  return s;
}

// Covers from up to but not including to. The caller must keep to within the size; an empty range
// counts as zero.
bool allzero(const std::vector<uint8_t>& b, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (b[i] != 0) return false;
  return true;
}

std::vector<uint8_t> pack(const char* folder = "w") {
  packfolder(folder, "out.kvmap");
  return readfile("out.kvmap");
}

}  // namespace

TEST(Container, ThreeMapPieces) {
  kvtest::workfolder wf;
  const std::string cfg = filled(100, 1), dat = filled(25088, 2), bmp = filled(13622, 3);
  writefile("w/map.cfg", cfg);
  writefile("w/map.dat", dat);
  writefile("w/minimap.bmp", bmp);
  const auto b = pack();
  // Header 1, directory 1, map.cfg 1, map.dat 25088 / 512 = 49 exactly, and minimap.bmp 27 after
  // rounding up: 79 blocks.
  ASSERT_EQ(b.size(), 79u * 512);

  // Header.
  EXPECT_EQ(b[0], 0xAE);
  EXPECT_EQ(b[1], 0xAA);
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(u32at(b, 3), 1u);
  EXPECT_EQ(u32at(b, 7), 1u);
  EXPECT_EQ(u32at(b, 11), 0u);
  EXPECT_EQ(std::string(b.begin() + 15, b.begin() + 25), "KorvaneDir");
  EXPECT_TRUE(allzero(b, 25, 512));

  const kvcontainer c = readkvmap(b);
  ASSERT_EQ(names(c.root), (std::vector<std::string>{"map.cfg", "map.dat", "minimap.bmp"}));
  // An entry takes 19 bytes plus its name: 3 * 19 + 7 + 7 + 11 = 82.
  EXPECT_EQ(c.rootend, 512u + 82);
  EXPECT_TRUE(allzero(b, 512 + 82, 1024));
  const uint32_t starts[] = {2, 3, 52};
  const std::string* contents[] = {&cfg, &dat, &bmp};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(c.root[i].name);
    EXPECT_EQ(c.root[i].flags, 0x8000);
    EXPECT_EQ(c.root[i].startblock, starts[i]);
    EXPECT_EQ(c.root[i].data, bytes(*contents[i]));
    EXPECT_EQ(c.root[i].tail, std::vector<uint8_t>(8, 0));
  }
  EXPECT_TRUE(allzero(b, 2 * 512 + 100, 3 * 512));  // 412 bytes after map.cfg
  EXPECT_EQ(b[52 * 512 - 1], static_cast<uint8_t>(dat.back()));  // map.dat fills 3..51
  EXPECT_TRUE(allzero(b, 52 * 512 + 13622, b.size()));            // 202 bytes
  EXPECT_EQ(b.size() - (52 * 512 + 13622), 202u);
}

TEST(Container, SubfolderWithParentLink) {
  kvtest::workfolder wf;
  const std::string x = filled(600, 9);
  writefile("w/Sub/x", x);
  const auto b = pack();
  // Header, root directory, the directory of sub, and two blocks for the 600 bytes of x.
  ASSERT_EQ(b.size(), 5u * 512);
  EXPECT_EQ(u32at(b, 7), 1u);
  const kvcontainer c = readkvmap(b);
  ASSERT_EQ(c.root.size(), 1u);
  const kvnode& sub = c.root[0];
  EXPECT_EQ(sub.name, "sub");
  EXPECT_EQ(sub.flags, 0x1000);
  EXPECT_EQ(sub.startblock, 2u);
  EXPECT_EQ(sub.fsize, 0u);
  ASSERT_EQ(names(sub.children), (std::vector<std::string>{"..", "x"}));
  const kvnode& link = sub.children[0];
  // The folder flag 0x1000 with 0x0800 added, which sets the parent link apart from a real
  // subfolder.
  EXPECT_EQ(link.flags, 0x1800);
  EXPECT_EQ(link.startblock, 1u);
  EXPECT_EQ(link.fsize, 0u);
  EXPECT_EQ(link.tail, std::vector<uint8_t>(8, 0));
  EXPECT_EQ(b[2 * 512], 2);  // the parent link opens block 2
  EXPECT_EQ(sub.children[1].startblock, 3u);
  EXPECT_EQ(sub.children[1].fsize, 600u);
  EXPECT_EQ(sub.children[1].data, bytes(x));
  EXPECT_TRUE(allzero(b, 3 * 512 + 600, 5 * 512));
}

TEST(Container, NestedSubfoldersLinkToTheirParent) {
  kvtest::workfolder wf;
  writefile("w/a/b/deep", "deep");
  writefile("w/z", "zz");
  const kvcontainer c = readkvmap(pack());
  ASSERT_EQ(names(c.root), (std::vector<std::string>{"a", "z"}));
  const kvnode& a = c.root[0];
  const kvnode* b = find(a.children, "b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a.children[0].startblock, 1u);
  EXPECT_EQ(b->children[0].name, "..");
  // The link holds the block of a, not of the root, so a nesting of two levels is needed to tell
  // them apart.
  EXPECT_EQ(b->children[0].startblock, a.startblock);
  EXPECT_EQ(find(b->children, "deep")->data, bytes("deep"));
  EXPECT_EQ(c.root[1].data, bytes("zz"));
  EXPECT_EQ(u32at(c.header, 7), 1u);  // entries inside subfolders are not counted
}

TEST(Container, EmptyFolderAndEmptyFiles) {
  kvtest::workfolder wf;
  fs::create_directories("w");
  auto b = pack();
  // A folder without entries still gets one directory block, all zero.
  ASSERT_EQ(b.size(), 2u * 512);
  EXPECT_EQ(u32at(b, 7), 1u);
  EXPECT_TRUE(allzero(b, 512, 1024));

  writefile("w/a", filled(512, 4));
  writefile("w/b", "");
  writefile("w/c", "1");
  b = pack();
  ASSERT_EQ(b.size(), 4u * 512);  // header, directory, a (no padding), c
  const kvcontainer c = readkvmap(b);
  EXPECT_EQ(c.root[0].startblock, 2u);
  EXPECT_EQ(c.root[1].startblock, 3u);  // an empty file takes no block
  EXPECT_EQ(c.root[1].fsize, 0u);
  // The empty b did not advance the position, so b and c share a start block and only the size
  // tells them apart.
  EXPECT_EQ(c.root[2].startblock, 3u);
  EXPECT_EQ(c.root[2].data, bytes("1"));
  EXPECT_EQ(b[3 * 512 - 1], static_cast<uint8_t>(filled(512, 4).back()));
}

TEST(Container, DirectoryAreaFillsWholeBlocks) {
  // Eight entries of 64 bytes (45-byte names) fill block 1 exactly; one more
  // name byte takes a second directory block.
  for (int extra : {0, 1}) {
    SCOPED_TRACE(extra);
    kvtest::workfolder wf;
    for (int i = 0; i < 8; ++i) {
      std::string name(45 + (i == 7 ? extra : 0), 'a');
      name[0] = static_cast<char>('a' + i);
      writefile(fs::path("w") / name, "");
    }
    const auto b = pack();
    // dirsize gives the unrounded byte count, 512 or 513; rounding up to blocks happens in the
    // pack.
    EXPECT_EQ(dirsize("w"), 512u + extra);
    ASSERT_EQ(b.size(), (extra ? 3u : 2u) * 512);
    const kvcontainer c = readkvmap(b);
    ASSERT_EQ(c.root.size(), 8u);
    EXPECT_EQ(c.rootend, 1024u + extra);
    // Empty files take no block, so all eight point at the first block after the directory, which
    // here is also the end of the container.
    for (const kvnode& e : c.root) EXPECT_EQ(e.startblock, extra ? 3u : 2u);
    if (extra) {
      EXPECT_TRUE(allzero(b, 1025, 1536));
    }
  }
}

// The header field follows the number of root entries, not the directory's size. Sixteen entries
// of 19 + 4 bytes make 368 and still fit one block, yet the field is 2; with 15 entries it is 1.
TEST(Container, RootCountInHeader) {
  kvtest::workfolder wf;
  for (int i = 0; i < 16; ++i) writefile(fs::path("big") / ("f" + std::to_string(100 + i)), "x");
  for (int i = 0; i < 15; ++i) writefile(fs::path("small") / ("f" + std::to_string(100 + i)), "x");
  // One after the other: each carries only its own count.
  EXPECT_EQ(u32at(pack("big"), 7), 2u);
  EXPECT_EQ(u32at(pack("small"), 7), 1u);
  EXPECT_EQ(readkvmap(pack("small")).root.size(), 15u);
}

TEST(Container, NamesAndFlags) {
  kvtest::workfolder wf;
  writefile("w/Map.CFG", "c");
  writefile("w/.Hidden", "h");
  writefile("w/ReadOnly", "r");
  writefile("w/Лес.TXT", "l");  // UTF-8 on disk, Windows-1251 in the container
  fs::create_directories("w/.dots");
  fs::permissions("w/ReadOnly", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const kvcontainer c = readkvmap(pack());
  // The names come back in lower case and sorted, with the Cyrillic one after the Latin ones.
  ASSERT_EQ(names(c.root), (std::vector<std::string>{".dots", ".hidden", "map.cfg", "readonly",
                                                     kvtest::cp("Лес.txt")}));
  // A leading dot adds 0x4000, to 0x1000 for a folder and to 0x8000 for a file. The read-only
  // permission leaves no mark in the flags.
  EXPECT_EQ(c.root[0].flags, 0x5000);
  EXPECT_EQ(c.root[1].flags, 0xC000);
  EXPECT_EQ(c.root[2].flags, 0x8000);
  EXPECT_EQ(c.root[3].flags, 0x8000);
  EXPECT_EQ(c.root[4].data, bytes("l"));
}

TEST(Container, MissingFolderCreatesNothing) {
  kvtest::workfolder wf;
  try {
    packfolder("nowhere", "out.kvmap");
    FAIL() << "no error";
  } catch (const ioerror& e) {
    EXPECT_STREQ(e.what(), "Invalid filename");
  }
  // The source folder has to be checked before the output file is opened.
  EXPECT_FALSE(fs::exists("out.kvmap"));
}

TEST(Container, UnreadableEntryStopsThePack) {
  kvtest::workfolder wf;
  writefile("w/a", "a");
  // A dangling link is listed in the folder but cannot be opened. The pack must fail on it, not
  // leave the entry out.
  fs::create_symlink("missing-target", "w/broken");
  EXPECT_THROW(packfolder("w", "out.kvmap"), ioerror);
}
