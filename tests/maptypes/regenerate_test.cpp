// data/maps is exactly what kvmaptypes writes: regenerating it gives the same
// files, byte for byte, with none missing and none extra.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testsupport.h"

namespace fs = std::filesystem;

namespace {

// Every regular file below root, by its path relative to root.
std::map<std::string, fs::path> filesbelow(const fs::path& root) {
  std::map<std::string, fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Folders themselves are not recorded, so an empty one goes unnoticed. generic_string gives
    // forward slashes, which makes the keys of both trees comparable.
    if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = e.path();
  }
  return out;
}

}  // namespace

TEST(BundledMapTypes, RegeneratedFilesEqualTheCommittedOnes) {
  kvtest::workfolder wf;
  const std::string command = std::string("\"") + KV_BIN_DIR + "/kvmaptypes\" fresh";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const auto fresh = filesbelow(wf.path() / "fresh");
  const auto committed = filesbelow(fs::path(KV_SOURCE_DIR) / "data" / "maps");
  // Two empty trees would otherwise compare as equal.
  ASSERT_FALSE(fresh.empty());
  for (const auto& [name, path] : fresh) {
    auto it = committed.find(name);
    if (it == committed.end()) {
      ADD_FAILURE() << "written but not in data/maps: " << name;
      // Goes on after a mismatch, so one run lists every differing name.
      continue;
    }
    // Compared inside EXPECT_TRUE, a mismatch prints the file name and not the contents of both
    // files.
    EXPECT_TRUE(kvtest::readfile(path) == kvtest::readfile(it->second)) << "differs: " << name;
  }
  // The first loop cannot see files that exist only in data/maps, hence this pass the other way.
  for (const auto& [name, path] : committed) {
    EXPECT_TRUE(fresh.count(name)) << "in data/maps but no longer written: " << name;
  }
}

// A known option must succeed and an unknown one must fail, and in both cases no folder named
// after the option may appear in the work folder.
TEST(BundledMapTypes, AnOptionIsNeverTakenForTheOutputFolder) {
  kvtest::workfolder wf;
  const std::string command = std::string("\"") + KV_BIN_DIR + "/kvmaptypes\" --help >help.txt";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_FALSE(fs::exists("--help"));
  const std::string other = std::string("\"") + KV_BIN_DIR + "/kvmaptypes\" -x 2>/dev/null";
  EXPECT_NE(std::system(other.c_str()), 0);
  EXPECT_FALSE(fs::exists("-x"));
}
