// How a map pack ends when it does not end well: an error, a reader that
// stops reading, a range too large to list, a machine out of threads.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../maptypes/bundled.h"
#include "app/mapbatch.h"
#include "app/parallel.h"
#include "platform/errors.h"
#include "platform/files.h"

using namespace kv;
namespace fs = std::filesystem;

namespace {

const std::atomic<bool> nostop{false};

std::set<std::string> mapfiles() {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator("maps"))
    if (e.is_regular_file()) names.insert(e.path().filename().string());
  return names;
}

}  // namespace

TEST(PackEnd, AnErrorHandsOverEveryMapMadeBeforeItInSeedOrder) {
  for (const int jobs : {1, 2}) {
    SCOPED_TRACE(jobs);
    kvtest::bundledtypes b;
    b.g.mapwidth = 24;
    b.g.mapheight = 16;
    // Seed 5's map cannot be saved: a folder stands at its name.
    fs::create_directories("maps/p5.kvmap");
    batchsettings s;
    s.seeds = parseseedrange("0+12");
    s.nametemplate = "p{seed}";
    s.save = true;
    s.force = true;
    s.jobs = jobs;
    std::vector<int32_t> seeds;
    std::set<std::string> listed;
    batchsinks sinks;
    sinks.made = [&](const batchitem& item) {
      seeds.push_back(item.seed);
      for (const text& f : item.files) listed.insert(hostpath(f).filename().string());
      return true;
    };
    EXPECT_THROW(runbatch(b.g, s, sinks, nostop), ioerror);
    // Every map on disk was handed over, once, in seed order, and the one
    // that failed was not.
    EXPECT_EQ(listed, mapfiles());
    EXPECT_TRUE(std::is_sorted(seeds.begin(), seeds.end()));
    EXPECT_EQ(std::set<int32_t>(seeds.begin(), seeds.end()).size(), seeds.size());
    EXPECT_GE(seeds.size(), 5u);
    EXPECT_EQ(std::count(seeds.begin(), seeds.end(), 5), 0);
  }
}

TEST(PackEnd, TheWholeSeedRangeCostsNoMemoryUpFront) {
  kvtest::bundledtypes b;
  b.g.mapwidth = 8;
  b.g.mapheight = 8;
  batchsettings s;
  s.seeds = parseseedrange("-2147483648+4294967296");
  s.nametemplate = "p{seed}";
  s.jobs = 2;
  // A reader that has seen enough ends the pack after the maps under way.
  std::vector<int32_t> seeds;
  batchsinks sinks;
  sinks.made = [&](const batchitem& item) {
    seeds.push_back(item.seed);
    return seeds.size() < 3;
  };
  runbatch(b.g, s, sinks, nostop);
  // The maps under way when it ended, and those finished ahead of them, are
  // handed over too, still in seed order and without a gap.
  ASSERT_GE(seeds.size(), 3u);
  EXPECT_LT(seeds.size(), 1000u);
  for (size_t i = 0; i < seeds.size(); ++i) EXPECT_EQ(seeds[i], INT32_MIN + static_cast<int64_t>(i));
}

TEST(PackEnd, AMachineOutOfThreadsEndsTheRunWithAReason) {
  // In a child process of its own, so that the limit on threads binds it
  // alone; as root it binds only once the child is no longer root.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(10);
    rlimit one{1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0) _exit(11);
    try {
      runparallel(8, 1000, [](int, int64_t) {}, nostop);
    } catch (const refusal& e) {
      // The reason in the user's terms, once the jobs started are done.
      _exit(std::string(e.what()).find("Уменьшите --jobs") == std::string::npos ? 12 : 0);
    } catch (...) {
      _exit(14);
    }
    _exit(15);  // every thread started: the limit did not bind
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the run ended by a signal: " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 15) GTEST_SKIP() << "the process limit does not bind threads here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
