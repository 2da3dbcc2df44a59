// A save killed at any instant of putting its files in place: the next
// start-up leaves the older map or the new one, each of its files byte for
// byte, and nothing of the killed save behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "killedsave.h"
#include "output/commands.h"
#include "output/savemodes.h"
#include "output/staging.h"
#include "outputfixture.h"
#include "platform/files.h"
#include "testsupport.h"

using namespace kv;
using namespace outtest;
using kvtest::readfile;
using kvtest::writefile;

namespace {

std::vector<std::vector<uint8_t>> contents(const std::vector<text>& targets) {
  std::vector<std::vector<uint8_t>> out;
  for (const text& t : targets)
    out.push_back(std::filesystem::exists(hostpath(t)) ? readfile(hostpath(t)) : std::vector<uint8_t>{});
  return out;
}

}  // namespace

TEST(KilledSave, EverySaveModeLeavesTheOlderMapOrTheNewOneWhole) {
  for (const savemoderow& row : savemodes()) {
    SCOPED_TRACE(row.name);
    kvtest::workfolder wf;
    makefolders();
    answeryes yes;
    genstate older = mapstate(112, 112), newer = mapstate(64, 48);
    choosesavemode(older, row);
    choosesavemode(newer, row);
    const std::vector<text> targets = savetargets(newer);
    // The files each map's save puts in place, saved for real.
    ASSERT_EQ(savemap(newer, yes), targets);
    const auto newbytes = contents(targets);
    ASSERT_EQ(savemap(older, yes), targets);
    const auto oldbytes = contents(targets);
    ASSERT_NE(oldbytes, newbytes);

    bool sawold = false, sawnew = false;
    int k = 0;
    for (bool killed = true; killed && k < 64; ++k) {
      SCOPED_TRACE("killed after step " + std::to_string(k));
      for (size_t i = 0; i < targets.size(); ++i) writefile(hostpath(targets[i]), oldbytes[i]);
      // What the save does once its files are written: they replace the older map.
      killed = kvtest::killedafter(k, [&](const replacestep& after) {
        staging out;
        for (size_t i = 0; i < targets.size(); ++i) out.stage(targets[i]).write(newbytes[i].data(), newbytes[i].size());
        out.commit(after);
      });
      removeleftovers(older);
      const auto now = contents(targets);
      EXPECT_TRUE(now == oldbytes || now == newbytes);
      EXPECT_FALSE(sawnew && now == oldbytes);
      sawold = sawold || (killed && now == oldbytes);
      sawnew = sawnew || now == newbytes;
      EXPECT_EQ(kvtest::temporariesin("maps"), std::vector<std::string>{});
      EXPECT_EQ(kvtest::temporariesin("maps/randomizer"), std::vector<std::string>{});
    }
    EXPECT_TRUE(sawold);
    EXPECT_TRUE(sawnew);
  }
}
