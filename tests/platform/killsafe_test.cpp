// A replacement killed at any instant: the next start-up, or the next save of
// several files into the same folder, leaves every file wholly old or wholly new and nothing
// of the killed run behind; a journal that is not certainly this program's
// own moves nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "killedsave.h"
#include "platform/replacejournal.h"
#include "platform/replacingfile.h"
#include "testsupport.h"

using namespace kv;
using kvtest::bytes;
using kvtest::readfile;
using kvtest::writefile;
namespace fs = std::filesystem;

namespace {

// What a target holds: its bytes, or nothing.
std::optional<std::vector<uint8_t>> contentof(const fs::path& p) {
  if (!fs::exists(fs::symlink_status(p))) return std::nullopt;
  return readfile(p);
}

// Replaces targets by the new contents through commitall, handing it after.
void replacewith(const std::vector<std::pair<fs::path, std::string>>& files, const replacestep& after) {
  std::vector<std::unique_ptr<replacingfile>> out;
  std::vector<replacingfile*> all;
  for (size_t i = 0; i < files.size(); ++i) {
    out.push_back(std::make_unique<replacingfile>(files[i].first, naming::program, static_cast<int>(i)));
    out.back()->file().write(files[i].second.data(), files[i].second.size());
    all.push_back(out.back().get());
  }
  commitall(all, after);
}

// The id of a process that has ended.
int deadpid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Every entry below folder: its kind and, for a file, its bytes; links as
// their targets' names, never followed.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = e.path().lexically_relative(folder).string();
    if (e.is_symlink()) {
      out[name] = "link to " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      const std::vector<uint8_t> b = readfile(e.path());
      out[name] = "file " + std::string(b.begin(), b.end());
    } else {
      out[name] = "folder";
    }
  }
  return out;
}

}  // namespace

TEST(KillSafe, AReplacementKilledAfterAnyStepIsWhollyOldOrWhollyNewOnceTheNextRunStarts) {
  struct killcase {
    std::string what;
    std::vector<std::string> targets;             // under "d"
    std::vector<std::optional<std::string>> old;  // none: no file there yet
  };
  const std::vector<killcase> cases = {
      {"one file over another", {"Map.kvmap"}, {"old map"}},
      {"one file where none was", {"Map.kvmap"}, {std::nullopt}},
      {"three files over three", {"Map.cfg", "Map.dat", "Map-minimap.bmp"}, {"old cfg", "old dat", "old bmp"}},
      {"three files, one where none was", {"Map.cfg", "Map.dat", "Map-minimap.bmp"}, {"old cfg", std::nullopt, "old bmp"}},
      {"files in two folders", {"randomizer/T.sav", "T/tiles.bmp", "T/tiles.pas"}, {"old sav", "old bmp", std::nullopt}},
  };
  for (const bool bynextsave : {false, true}) {
    for (const killcase& c : cases) {
      SCOPED_TRACE(c.what + (bynextsave ? ", recovered by the next save" : ", recovered at start-up"));
      kvtest::workfolder wf;
      std::vector<std::pair<fs::path, std::string>> news;
      std::vector<fs::path> folders = {"d"};
      for (const std::string& t : c.targets) {
        news.emplace_back(fs::path("d") / t, "new " + t);
        folders.push_back(news.back().first.parent_path());
        fs::create_directories(folders.back());
      }
      bool killedbefore = false, wasnew = false;
      int k = 0;
      for (bool killed = true; killed && k < 64; ++k) {
        SCOPED_TRACE("killed after step " + std::to_string(k));
        for (size_t i = 0; i < news.size(); ++i) {
          fs::remove(news[i].first);
          if (c.old[i]) writefile(news[i].first, *c.old[i]);
        }
        killed = kvtest::killedafter(k, [&](const replacestep& after) { replacewith(news, after); });
        if (bynextsave) {
          replacewith({{"d/Other.cfg", "other"}, {"d/Other.dat", "other"}}, {});
        } else {
          for (const fs::path& f : folders) removestaletemporaries(f.string());
        }
        bool isold = true, isnew = true;
        for (size_t i = 0; i < news.size(); ++i) {
          const auto now = contentof(news[i].first);
          isold = isold && now == (c.old[i] ? std::optional(bytes(*c.old[i])) : std::nullopt);
          isnew = isnew && now == std::optional(bytes(news[i].second));
        }
        EXPECT_TRUE(isold || isnew);
        // Once the new files are in, a later kill never brings the old back.
        EXPECT_FALSE(wasnew && isold);
        wasnew = wasnew || isnew;
        killedbefore = killedbefore || (killed && isold);
        for (const fs::path& f : folders) {
          std::vector<std::string> left = kvtest::temporariesin(f);
          // Temporaries written before the journal wait for the next start-up.
          if (bynextsave) std::erase_if(left, [](const std::string& n) { return n.rfind(".kvtmp", 0) == 0; });
          EXPECT_EQ(left, std::vector<std::string>{}) << f;
        }
      }
      EXPECT_TRUE(killedbefore);
      EXPECT_TRUE(wasnew);
      EXPECT_GE(k, 2);
    }
  }
}

TEST(KillSafe, AJournalNotCertainlyOursMovesNothing) {
  struct hostile {
    std::string what;
    std::string lines;  // after the first line; "PID" stands for the dead run's id
    bool removed;       // cut short before any rename: only the journal goes
  };
  // d/victim is outside "d/maps"; d/maps/sub leads there through a link.
  const std::vector<hostile> cases = {
      {"a target out of the folder", ".\t.kvtmp0-PID-a\t-\t../victim\n.\t.kvtmp1-PID-b\t-\tMap.cfg\nend\n", false},
      {"a folder out of the folder", "..\t.kvtmp0-PID-a\t-\tvictim\n.\t.kvtmp1-PID-b\t-\tMap.cfg\nend\n", false},
      {"an encoded slash", ".\t.kvtmp0-PID-a\t-\t..%2Fvictim\n.\t.kvtmp1-PID-b\t-\tMap.cfg\nend\n", false},
      {"a folder through a link", "sub\t.kvtmp0-PID-a\t-\tvictim\n.\t.kvtmp1-PID-b\t-\tMap.cfg\nend\n", false},
      {"a target that is a link", ".\t.kvtmp0-PID-a\t-\tlinked\n.\t.kvtmp1-PID-b\t-\tMap.cfg\nend\n", false},
      {"a moved-aside file that is a link",
       ".\t.kvtmp0-PID-a\t.kvold0-PID-x\tMap.dat\n.\t.kvtmp1-PID-b\t-\tMap.cfg\nend\n", false},
      {"a temporary of another run", ".\t.kvtmp0-1-a\t-\tMap.dat\n.\t.kvtmp1-PID-b\t-\tMap.cfg\nend\n", false},
      {"a file named as a moved-aside one", ".\t.kvtmp1-PID-b\t-\t.kvold0-PID-x\nend\n", false},
      {"no closing line", ".\t.kvtmp1-PID-b\t-\tMap.cfg\n", true},
      {"a line of three fields", ".\t.kvtmp1-PID-b\tMap.cfg\nend\n", false},
  };
  const std::string pid = std::to_string(deadpid());
  auto withpid = [&](std::string s) {
    for (size_t at; (at = s.find("PID")) != std::string::npos;) s.replace(at, 3, pid);
    return s;
  };
  for (const hostile& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    writefile("d/victim", "not yours");
    writefile("d/maps/Map.cfg", "the user's map");
    writefile("d/maps/Map.dat", "the user's dat");
    writefile("d/maps/" + withpid(".kvtmp1-PID-b"), "a temporary");
    fs::create_symlink("../victim", "d/maps/linked");
    fs::create_symlink("..", "d/maps/sub");
    fs::create_symlink("../victim", "d/maps/" + withpid(".kvold0-PID-x"));
    const std::string journal = "d/maps/" + withpid(".kvjournal-PID-0-abcdef");
    writefile(journal, "kvjournal 1\n" + withpid(c.lines));
    auto before = snapshot("d");
    removestaletemporaries("d\\maps");
    auto after = snapshot("d");
    if (c.removed) {
      // Then the temporary is stale like any other.
      before.erase(fs::path(journal).lexically_relative("d").string());
      before.erase((fs::path("maps") / withpid(".kvtmp1-PID-b")).string());
    }
    EXPECT_EQ(after, before);
  }
}

TEST(KillSafe, AJournalThatIsALinkOrAnotherUsersOrOfARunStillGoingIsLeftAlone) {
  kvtest::workfolder wf;
  const std::vector<std::pair<fs::path, std::string>> news = {{"d/maps/Map.cfg", "new cfg"},
                                                              {"d/maps/Map.dat", "new dat"}};
  writefile("d/maps/Map.cfg", "old cfg");
  writefile("d/maps/Map.dat", "old dat");
  // Killed with both older files aside and Map.cfg new: undone, both older ones come back.
  ASSERT_TRUE(kvtest::killedafter(4, [&](const replacestep& after) { replacewith(news, after); }));
  std::vector<std::string> journals = kvtest::temporariesin("d/maps");
  std::erase_if(journals, [](const std::string& n) { return n.rfind(".kvjournal-", 0) != 0; });
  ASSERT_EQ(journals.size(), 1u);
  const fs::path journal = fs::path("d/maps") / journals.front();
  fs::rename(journal, "d/elsewhere");
  fs::create_symlink("../elsewhere", journal);
  const auto before = snapshot("d");
  removestaletemporaries("d\\maps");
  EXPECT_EQ(snapshot("d"), before);
  // A run still going: what its journal names is left as it stands.
  writefile("d/live/Map.cfg", "old");
  replacewith({{"d/live/Map.cfg", "new"}, {"d/live/Map.dat", "new"}}, [](int k) {
    if (k != 1) return;
    const auto during = snapshot("d/live");
    recoverreplacements("d/live", false);
    EXPECT_EQ(snapshot("d/live"), during);
  });
  EXPECT_EQ(readfile("d/live/Map.cfg"), bytes("new"));
  // The same journal as a file of its own is acted on: the older files are back.
  fs::remove(journal);
  fs::rename("d/elsewhere", journal);
  removestaletemporaries("d\\maps");
  EXPECT_EQ(readfile("d/maps/Map.cfg"), bytes("old cfg"));
  EXPECT_EQ(readfile("d/maps/Map.dat"), bytes("old dat"));
  EXPECT_EQ(kvtest::temporariesin("d/maps"), std::vector<std::string>{});
}

TEST(KillSafe, AJournalUndoesOnlyWhatItsOwnRunDid) {
  // Each case leaves folder "d/maps" as a journal finds it; recovery must
  // leave every file there as it is. "PID" stands for a run that has ended.
  struct crafted {
    std::string what;
    std::function<void(const std::string& pid)> make;
  };
  // A real replacement of Map.cfg and Map.dat in folder, killed after step k.
  auto killed = [](const fs::path& folder, int k) {
    writefile(folder / "Map.cfg", "old cfg");
    writefile(folder / "Map.dat", "old dat");
    EXPECT_TRUE(kvtest::killedafter(k, [&](const replacestep& after) {
      replacewith({{folder / "Map.cfg", "new cfg"}, {folder / "Map.dat", "new dat"}}, after);
    }));
  };
  const std::vector<crafted> cases = {
      {"a journal that puts a file of its own over a map",
       [](const std::string& pid) {
         writefile("d/maps/.kvtmp0-" + pid + "-a", "a temporary");
         writefile("d/maps/.kvold0-" + pid + "-x", "planted");
         writefile("d/maps/.kvjournal-" + pid + "-0-abcdef",
                   "kvjournal 1\n.\t.kvtmp0-" + pid + "-a\t.kvold0-" + pid + "-x\tMap.cfg\nend\n");
       }},
      {"a journal that deletes a map as one it made",
       [](const std::string& pid) {
         writefile("d/maps/.kvtmp0-" + pid + "-a", "a temporary");
         writefile("d/maps/.kvjournal-" + pid + "-0-abcdef", "kvjournal 1\n.\t.kvtmp0-" + pid + "-a\t-\tOther.cfg\n.\t.kvtmp1-" +
                                                               pid + "-b\t-\tMap.cfg\nend\n");
       }},
      {"a journal that deletes a map, with identities made up",
       [](const std::string& pid) {
         writefile("d/maps/.kvtmp0-" + pid + "-a", "a temporary");
         const std::string journal = "d/maps/.kvjournal-" + pid + "-0-abcdef";
         writefile(journal, "");
         struct stat st {};
         ::stat(journal.c_str(), &st);
         writefile(journal, "kvjournal 1\nself " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) +
                                ":0:0\n.\t.kvtmp0-" + pid + "-a\t-\tOther.cfg\t1:2:11:3\t-\n.\t.kvtmp1-" + pid +
                                "-b\t-\tMap.cfg\t1:2:3:4\t-\nend\n");
       }},
      {"a real journal copied with its files into another folder of maps",
       [&](const std::string&) {
         killed("d/first", 4);
         for (const std::string& n : kvtest::temporariesin("d/first")) fs::copy_file("d/first/" + n, "d/maps/" + n);
       }},
      {"a map changed by hand after the kill, before the new files were all in",
       [&](const std::string&) {
         killed("d/maps", 4);
         fs::remove("d/maps/Map.cfg");
         writefile("d/maps/Map.cfg", "changed by hand");
       }},
      {"a map changed by hand after the kill, once the new files were in",
       [&](const std::string&) {
         killed("d/maps", 5);
         writefile("d/maps/Map.dat", "changed by hand");
       }},
  };
  for (const crafted& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    writefile("d/maps/Map.cfg", "the user's map");
    writefile("d/maps/Map.dat", "the user's dat");
    c.make(std::to_string(deadpid()));
    const auto before = snapshot("d/maps");
    removestaletemporaries("d\\maps");
    replacewith({{"d/maps/Other.cfg", "other"}, {"d/maps/Other.dat", "other"}}, {});
    fs::remove("d/maps/Other.cfg");
    fs::remove("d/maps/Other.dat");
    EXPECT_EQ(snapshot("d/maps"), before);
  }
}
