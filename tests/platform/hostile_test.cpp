// The platform among hostile files and concurrent runs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/replacingfile.h"
#include "testsupport.h"

using namespace kv;
using kvtest::cp;
using kvtest::readfile;
using kvtest::writefile;
namespace fs = std::filesystem;

TEST(WorkspaceLock, ASecondHolderWaitsThenIsRefused) {
  kvtest::workfolder wf;
  {
    // A wait of zero means the lock is had at once or refused, so this test never stalls on a free
    // folder.
    workspacelock first(std::chrono::milliseconds(0));
    // Nested inside the same process: free.
    workspacelock nested(std::chrono::milliseconds(0));
  }
  // Another holder of the folder (a second run) keeps it busy.
  int other = open(".", O_RDONLY | O_DIRECTORY);
  // An flock belongs to the open file description, so this separate open() conflicts with the lock
  // class even within one process and can play the second run.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  const auto start = std::chrono::steady_clock::now();
  try {
    workspacelock second(std::chrono::milliseconds(200));
    FAIL() << "no refusal";
  } catch (const refusal& e) {
    EXPECT_NE(std::string(e.what()).find("Папка занята"), std::string::npos);
  }
  // The refusal may come only after the whole wait has been used up. A steady clock keeps changes
  // of the system time out of the measurement.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  // Closing the only descriptor drops the flock, which is what lets the third lock succeed with no
  // wait.
  close(other);
  workspacelock third(std::chrono::milliseconds(0));  // free again
}

TEST(WorkspaceLock, TheLockLeavesNoFileBehind) {
  kvtest::workfolder wf;
  { workspacelock lock; }
  EXPECT_TRUE(fs::is_empty("."));
}

TEST(OutFile, ReplacesALinkInsteadOfWritingThroughIt) {
  kvtest::workfolder wf;
  writefile("victim", "keep");
  fs::create_symlink("victim", "out");
  writewholefile("out", "new", 3);
  EXPECT_EQ(readfile("victim"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  // symlink_status looks at the name itself. Following the link would report a regular file even
  // if the link were still there.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("out")));
  // A second name of another file is not written through either.
  fs::create_hard_link("victim", "hard");
  writewholefile("hard", "x", 1);
  // The victim still has its four bytes, so "hard" became a new file and no longer shares its
  // content.
  EXPECT_EQ(readfile("victim").size(), 4u);
}

TEST(TemporaryNames, AreShortUniqueAndBesideTheirTarget) {
  // The target name is 256 characters long, more than the 255 bytes common file systems allow. A
  // temporary name built from it could not be created.
  const text a = temporarybeside("maps\\" + std::string(250, 'n') + ".kvmap", 2);
  const text b = temporarybeside("maps\\" + std::string(250, 'n') + ".kvmap", 2);
  // Five characters of folder and eight of prefix make 13; the number passed in becomes the digit
  // before the dash.
  EXPECT_EQ(a.substr(0, 13), "maps\\.kvtmp2-");
  EXPECT_LE(a.size(), 40u);
  EXPECT_NE(a, b);
  EXPECT_EQ(temporarybeside("maps\\randomizer\\a.sav", 0).substr(0, 24), "maps\\randomizer\\.kvtmp0-");
  EXPECT_EQ(temporarybeside("x", 1).substr(0, 8), ".kvtmp1-");
}

TEST(Wildcard, CyrillicLettersMatchInEitherCase) {
  struct matchcase {
    const char* pattern;
    const char* name;
    bool match;
  };
  // Letters such as ё and ў lie outside the main Cyrillic run of Windows-1251, where the two cases
  // are 32 apart, so they need pairs of their own. Only case is ignored: е and ё, or и and й, stay
  // different letters.
  for (matchcase c : {matchcase{"лес*.nfo", "ЛЕС-1.NFO", true}, matchcase{"*.НФО", "а.нфо", true},
                      matchcase{"ё?", "Ёж", true}, matchcase{"ї*", "Їжак", true},
                      matchcase{"ўґєіѕјљњђћќџѓ", "ЎҐЄІЅЈЉЊЂЋЌЏЃ", true},
                      matchcase{"е", "ё", false}, matchcase{"и", "й", false}}) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(wildcardmatch(cp(c.pattern), cp(c.name)), c.match);
  }
}

TEST(HostPath, CyrillicLetterCaseIgnoredExactNameFirst) {
  kvtest::workfolder wf;
  writefile("maps/Лес/Ёлка.pal", "1");
  EXPECT_EQ(hostpath(cp("maps\\лес\\ёЛКА.PAL")), fs::path("maps/Лес/Ёлка.pal"));
  writefile("maps/Лес/ёлка.pal", "2");
  // Now both spellings exist. The file part takes the exact match, while the folder part still has
  // only one candidate and matches by letters alone.
  EXPECT_EQ(hostpath(cp("maps\\ЛЕС\\ёлка.pal")), fs::path("maps/Лес/ёлка.pal"));
  EXPECT_EQ(hostpath(cp("maps\\ЛЕС\\Ёлка.pal")), fs::path("maps/Лес/Ёлка.pal"));
}
