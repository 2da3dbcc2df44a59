// Replacing a file: whole or not at all, never through a link, and errors
// that name the file asked for, never a temporary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/replacingfile.h"
#include "testsupport.h"

using namespace kv;
using kvtest::bytes;
using kvtest::readfile;
using kvtest::writefile;
namespace fs = std::filesystem;

TEST(ReplacingFile, AFailedWriteOfAUserFileNamesItAndTheCauseAndLeavesTheOlderOne) {
  struct failcase {
    std::string what;
    std::string target;
    std::function<void()> setup;
    std::string message;
  };
  // 5000 bytes is well past the 1000-byte limit of the full disk case, so that write must fail
  // part way. The other cases fail whatever the size.
  const std::string big(5000, 'b');
  const std::vector<failcase> cases = {
      {"missing folder", "nodir/x.png", [] {}, "Папка не найдена"},
      {"a file where the folder should be", "plain/x.png", [] { writefile("plain", "p"); },
       "Папка не найдена"},
      {"a folder at the name", "d/x.png", [] { fs::create_directories("d/x.png"); }, "Это папка"},
      {"a link to a folder at the name", "d/x.png",
       [] {
         fs::create_directories("elsewhere");
         fs::create_directories("d");
         fs::create_directory_symlink("../elsewhere", "d/x.png");
       },
       "Это папка"},
      {"a FIFO at the name", "d/x.png",
       [] {
         fs::create_directories("d");
         ASSERT_EQ(mkfifo("d/x.png", 0644), 0);
       },
       notafiletext},
      {"a full disk", "d/x.png", [] { writefile("d/x.png", "older"); }, "Диск заполнен"},
      {"a folder that takes no files", "d/x.png", [] { writefile("d/x.png", "older"); }, "Нет доступа"},
  };
  for (const failcase& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    c.setup();
    // Read before the write, and with symlink_status, which does not follow links: a link to a
    // folder, a FIFO or an absent name gives false. It is true for the two cases whose setup
    // writes "older".
    const bool older = fs::is_regular_file(fs::symlink_status(c.target));
    kvtest::failure f;
    if (c.what == "a full disk") {
      // The limit ends with this branch, so the checks below run with the old one back in force.
      kvtest::filesizelimit limit(1000);
      f = kvtest::ioerrorof([&] { writehostfile(c.target, big.data(), big.size()); });
    } else if (c.what == "a folder that takes no files") {
      // The lock ends with the branch too, since the work folder could not be removed while a
      // folder inside it refuses changes.
      kvtest::lockedfolder locked("d");
      if (!locked.ok()) continue;
      f = kvtest::ioerrorof([&] { writehostfile(c.target, big.data(), big.size()); });
    } else {
      f = kvtest::ioerrorof([&] { writehostfile(c.target, big.data(), big.size()); });
    }
    EXPECT_EQ(f.message, c.message);
    // The path is compared as it was passed in, relative, so an error naming a temporary or an
    // absolute path fails here.
    EXPECT_EQ(f.path, c.target);
    if (older) {
      EXPECT_EQ(readfile(c.target), bytes("older"));
    }
    const fs::path folder = fs::path(c.target).parent_path();
    // In the first two cases the parent is missing or a plain file, and listing it would throw.
    if (fs::is_directory(folder)) {
      EXPECT_EQ(kvtest::temporariesin(folder), std::vector<std::string>{});
    }
  }
}

TEST(ReplacingFile, TheProgramsOwnFilesKeepThePlatformTextsAndNameTheTarget) {
  kvtest::workfolder wf;
  fs::create_directories("maps");
  writefile("maps/Random.kvmap", "older");
  auto write = [](const fs::path& target, size_t n) {
    replacingfile out(target);
    // The temporary string lives until the end of this statement, so the pointer from data() is
    // valid throughout the write.
    out.file().write(std::string(n, 'm').data(), n);
    out.commit();
  };
  kvtest::failure f = kvtest::ioerrorof([&] { write("nomaps/Random.kvmap", 10); });
  EXPECT_EQ(f.message, "Invalid filename");
  EXPECT_EQ(f.path, "nomaps/Random.kvmap");
  {
    kvtest::filesizelimit limit(1000);
    f = kvtest::ioerrorof([&] { write("maps/Random.kvmap", 5000); });
  }
  EXPECT_EQ(f.message, "Disk full");
  EXPECT_EQ(f.path, "maps/Random.kvmap");
  EXPECT_EQ(readfile("maps/Random.kvmap"), bytes("older"));
  EXPECT_EQ(kvtest::temporariesin("maps"), std::vector<std::string>{});
  // The FIFO is made after the listing above, and the last check then expects the attempt to
  // replace it to be refused.
  ASSERT_EQ(mkfifo("maps/fifo.kvmap", 0644), 0);
  EXPECT_EQ(kvtest::ioerrorof([&] { write("maps/fifo.kvmap", 10); }).message, "File access denied");
}

TEST(ReplacingFile, TheTargetChangesOnlyAtTheCommit) {
  kvtest::workfolder wf;
  writefile("x.png", "older");
  {
    replacingfile out("x.png", naming::user);
    out.file().write("newer", 5);
    out.file().sync();
    // Even written and synced bytes must not show under the target's name before the commit.
    EXPECT_EQ(readfile("x.png"), bytes("older"));
  }  // dropped without a commit
  EXPECT_EQ(readfile("x.png"), bytes("older"));
  EXPECT_EQ(kvtest::temporariesin("."), std::vector<std::string>{});
  // This object is still alive during the checks below, so the commit itself, not the destructor,
  // has to put the new bytes in place and leave no temporary.
  replacingfile out("x.png", naming::user);
  out.file().write("newer", 5);
  out.commit();
  EXPECT_EQ(readfile("x.png"), bytes("newer"));
  EXPECT_EQ(kvtest::temporariesin("."), std::vector<std::string>{});
}

TEST(ReplacingFile, ALinkAtTheTargetIsReplacedAsALinkNeverWrittenThrough) {
  kvtest::workfolder wf;
  writefile("victim", "not yours");
  fs::create_symlink("victim", "x.png");
  fs::create_symlink("gone", "dangling.png");
  for (const char* target : {"x.png", "dangling.png"}) {
    SCOPED_TRACE(target);
    writehostfile(target, "picture", 7);
    // is_regular_file on the plain path would follow a link and pass for x.png even if the link
    // were still there; symlink_status looks at the name itself.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(readfile(target), bytes("picture"));
  }
  EXPECT_EQ(readfile("victim"), bytes("not yours"));
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(fs::exists("gone"));
}
