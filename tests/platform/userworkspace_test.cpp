/*
 * Tests where the program finds its bundled maps, where it puts the user's workspace, and how it
 * fills that workspace. The file tests build small trees in a temporary work folder, and the
 * environment test sets its variables through envvar, which puts them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/userworkspace.h"
#include "testsupport.h"

using namespace kv;
using kvtest::readfile;
using kvtest::writefile;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  auto b = readfile(p);
  return std::string(b.begin(), b.end());
}

// Sets an environment variable for one test.
struct envvar {
  envvar(const char* name, const char* value) : name(name) {
    // The old value is copied into a string before setenv or unsetenv, which may invalidate the
    // pointer getenv gave. An unset variable leaves previous empty, and the destructor then unsets
    // it again.
    if (const char* old = std::getenv(name)) previous = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~envvar() {
    if (previous) {
      setenv(name, previous->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // Kept as a pointer, so the name must outlive this object; the tests pass literals.
  const char* name;
  std::optional<std::string> previous;
};

}  // namespace

TEST(UserWorkspace, OnlyAnInstalledProgramHasBundledMaps) {
  kvtest::workfolder wf;
  writefile("prefix/share/korvane-randomizer/maps/randomizer/a.nfo", "a");
  // An empty file is enough, as the test passes the program's path and does not run it.
  writefile("prefix/bin/korvane-randomizer", "");
  writefile("build/bin/korvane-randomizer", "");
  const auto found = bundledmaps(wf.path() / "prefix/bin/korvane-randomizer");
  ASSERT_TRUE(found);
  EXPECT_TRUE(fs::equivalent(*found, "prefix/share/korvane-randomizer/maps"));
  EXPECT_FALSE(bundledmaps(wf.path() / "build/bin/korvane-randomizer"));
  EXPECT_FALSE(bundledmaps(fs::path()));
}

TEST(UserWorkspace, DataFolderFromTheEnvironment) {
  {
    envvar data("XDG_DATA_HOME", "/data/me");
    EXPECT_EQ(userworkspace(), fs::path("/data/me/korvane-randomizer"));
  }
  // With XDG_DATA_HOME unset, the folder is expected under HOME.
  envvar data("XDG_DATA_HOME", nullptr);
  envvar home("HOME", "/home/me");
  EXPECT_EQ(userworkspace(), fs::path("/home/me/.local/share/korvane-randomizer"));
}

TEST(UserWorkspace, MadeOnceFromTheBundledTypesThenKept) {
  kvtest::workfolder wf;
  writefile("bundled/randomizer/a.nfo", "bundled a");
  writefile("bundled/tiles/sheet.bmp", "sheet");
  const fs::path ws = wf.path() / "data/korvane-randomizer";
  prepareworkspace("bundled", ws);
  EXPECT_EQ(slurp(ws / "maps/randomizer/a.nfo"), "bundled a");
  EXPECT_EQ(slurp(ws / "maps/tiles/sheet.bmp"), "sheet");
  EXPECT_TRUE(fs::is_directory(ws / "temp"));
  EXPECT_FALSE(fs::exists(wf.path() / "data/korvane-randomizer.partial"));

  // The user's edits, own types and presets stay; a missing temp comes back.
  writefile(ws / "maps/randomizer/a.nfo", "edited");
  writefile(ws / "maps/randomizer/mine.sav", "preset");
  fs::remove(ws / "temp");
  // The bundle changes as well, so "edited" below shows that a second call copies neither the old
  // nor the new text over the user's file.
  writefile("bundled/randomizer/a.nfo", "bundled a, newer");
  prepareworkspace("bundled", ws);
  EXPECT_EQ(slurp(ws / "maps/randomizer/a.nfo"), "edited");
  EXPECT_EQ(slurp(ws / "maps/randomizer/mine.sav"), "preset");
  EXPECT_TRUE(fs::is_directory(ws / "temp"));
}
