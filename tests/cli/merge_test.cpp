// kvrand merge: the results of shards joined equal one run over the whole
// range, and results that do not belong together are refused.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport.h"

namespace fs = std::filesystem;

namespace {

kvtest::ran kvrand(const std::vector<std::string>& args) { return kvtest::runprogram(KV_BIN_DIR "/kvrand", args); }

std::string slurp(const fs::path& path) {
  const std::vector<uint8_t> b = kvtest::readfile(path);
  return std::string(b.begin(), b.end());
}

// A workspace with the bundled map types in the current directory.
void bundledworkspace() {
  fs::copy(fs::path(KV_SOURCE_DIR) / "data" / "maps", "maps", fs::copy_options::recursive);
  fs::create_directories("temp");
}

// Small maps keep hundreds of seeds quick.
const std::vector<std::string> smallmaps = {"--width", "64", "--height", "48", "--islands", "6", "--lakes", "4"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Runs args as shards 1/n ... n/n, each output in shard-I.json (in the given
// order of I), and returns the file names.
std::vector<std::string> runshards(const std::vector<std::string>& args, int n, bool reversed = false) {
  std::vector<std::string> files;
  for (int i = 1; i <= n; ++i) {
    const int shard = reversed ? n + 1 - i : i;
    const kvtest::ran r = kvrand(with(args, {"--shard", std::to_string(shard) + "/" + std::to_string(n), "--jobs",
                                             std::to_string(1 + shard % 2)}));
    EXPECT_EQ(r.status, 0) << r.err;
    files.push_back("shard-" + std::to_string(shard) + ".json");
    kvtest::writefile(files.back(), r.out);
  }
  return files;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// The digest of the type's files a search document names.
std::string typefiles(const std::string& doc) {
  const std::string key = "\"typefiles\":\"";
  const size_t at = doc.find(key);
  EXPECT_NE(at, std::string::npos);
  return at == std::string::npos ? std::string() : doc.substr(at + key.size(), 16);
}

// doc with the whole-number member name set to value.
std::string withnumber(std::string doc, const std::string& name, const std::string& value) {
  const std::string key = "\"" + name + "\":";
  const size_t at = doc.find(key);
  EXPECT_NE(at, std::string::npos) << name;
  if (at == std::string::npos) return doc;
  const size_t from = at + key.size(), to = doc.find_first_not_of("0123456789", from);
  return doc.replace(from, to - from, value);
}

}  // namespace

TEST(Merge, SearchShardsGiveWhatOneRunPrints) {
  kvtest::workfolder wf;
  bundledworkspace();
  struct searchcase {
    std::vector<std::string> args;
    int shards;
  };
  const std::vector<searchcase> cases = {
      // Many matches, ranked by the first condition (ties between equal land
      // shares decided by seed across shards).
      {{"--seeds", "-50+400", "--where", "land>=20 islands>=2", "--top", "25"}, 3},
      {{"--seeds", "-50+400", "--where", "lakes>=1", "--by", "-largest", "--top", "40"}, 4},
      // No condition: ranked by seed, every seed matches.
      {{"--seeds", "1000+300", "--top", "7"}, 2},
      // More asked for than match: every match.
      {{"--seeds", "0+400", "--where", "land>=35", "--top", "400"}, 3},
      // The first matches: the shards stop at different places.
      {{"--seeds", "0+400", "--where", "land>=25 islands>=3", "--first", "12"}, 3},
      // Fewer matches than asked for: every shard runs to its end.
      {{"--seeds", "0+400", "--where", "land>=35", "--first", "400"}, 4},
      {{"--seeds", "7+300", "--first", "5"}, 5},
      // Figures of shaped maps, measured in the search's later steps.
      {{"--seeds", "0+200", "--symmetry", "rotate180", "--where", "bigislands>=1 reachable>=80", "--big", "20",
        "--by", "-edgeland", "--top", "9"},
       3},
  };
  for (const searchcase& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown + std::to_string(c.shards) + " shards");
    const std::vector<std::string> search = with(with({"search", "--type", "0"}, smallmaps), with(c.args, {"--json"}));
    const kvtest::ran whole = kvrand(with(search, {"--jobs", "2"}));
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_NE(whole.out.find("\"hits\":[{"), std::string::npos) << whole.out;

    std::vector<std::string> shards = runshards(search, c.shards, true);
    const kvtest::ran merged = kvrand(with({"merge"}, shards));
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, whole.out);
    EXPECT_EQ(merged.err, "");
    // Into a file, the same bytes, whatever the order the shards are named in.
    std::reverse(shards.begin(), shards.end());
    const kvtest::ran written = kvrand(with({"merge", "-o", "merged.json"}, shards));
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "wrote\tmerged.json\n");
    EXPECT_EQ(slurp("merged.json"), whole.out);
  }
}

TEST(Merge, AStoppedShardIsRefusedUnlessItGotFarEnough) {
  kvtest::workfolder wf;
  bundledworkspace();
  const std::vector<std::string> first =
      with(with({"search", "--type", "0"}, smallmaps), {"--seeds", "0+200", "--where", "land>=25", "--first", "3", "--json"});
  const kvtest::ran whole = kvrand(first);
  ASSERT_EQ(whole.status, 0) << whole.err;
  std::vector<std::string> files = runshards(first, 2);
  // A shard stopped after its first seeds, as Ctrl-C leaves it: enough when
  // the other shard's hits come first, not when the merged hits lie past it.
  const std::string two = slurp(files[1]);
  // A stopped shard has matched no more seeds than it measured.
  const std::string matched = two.substr(two.find("\"matched\":") + 10);
  const int64_t twomatched = std::stoll(matched.substr(0, matched.find(',')));
  auto withsearched = [&](int64_t searched) {
    std::string s = replaced(two, "\"complete\":true", "\"complete\":false");
    s = withnumber(withnumber(s, "searched", std::to_string(searched)), "matched",
                   std::to_string(std::min(twomatched, searched)));
    kvtest::writefile(files[1], s);
  };
  const kvtest::ran one = kvrand({"merge", files[0], files[1]});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, whole.out);
  // Where the merged hits end decides how far shard 2 must have got.
  const std::string last = whole.out.substr(whole.out.rfind("{\"seed\":") + 8);
  const int64_t lastseed = std::stoll(last.substr(0, last.find(',')));
  const int64_t needed = lastseed < 1 ? 0 : (lastseed - 1) / 2 + 1;
  withsearched(needed);
  const kvtest::ran enough = kvrand({"merge", files[0], files[1]});
  EXPECT_EQ(enough.status, 0) << enough.err;
  EXPECT_EQ(enough.out, whole.out);
  if (needed > 0) {
    withsearched(needed - 1);
    const kvtest::ran tooshort = kvrand({"merge", files[0], files[1]});
    EXPECT_EQ(tooshort.status, 1);
    EXPECT_EQ(tooshort.err, "kvrand: «shard-2.json»: доля остановлена после " + std::to_string(needed - 1) +
                                " из 100 зёрен; запустите её снова.\n");
  }

  // Ranked hits need every seed of every shard.
  const std::vector<std::string> top =
      with(with({"search", "--type", "0"}, smallmaps), {"--seeds", "0+200", "--where", "land>=25", "--json"});
  files = runshards(top, 2);
  kvtest::writefile(files[0], replaced(slurp(files[0]), "\"complete\":true", "\"complete\":false"));
  const kvtest::ran ranked = kvrand({"merge", files[0], files[1]});
  EXPECT_EQ(ranked.status, 1);
  EXPECT_EQ(ranked.err, "kvrand: «shard-1.json»: доля остановлена после 100 из 100 зёрен; запустите её снова.\n");
}

TEST(Merge, ResultsThatDoNotBelongTogetherAreRefused) {
  kvtest::workfolder wf;
  bundledworkspace();
  const std::vector<std::string> search =
      with(with({"search", "--type", "0"}, smallmaps), {"--seeds", "0+60", "--where", "land>=20", "--top", "5", "--json"});
  const std::vector<std::string> shards = runshards(search, 3);
  auto variant = [&](const std::string& name, const std::vector<std::string>& args) {
    const kvtest::ran r = kvrand(args);
    EXPECT_EQ(r.status, 0) << r.err;
    kvtest::writefile(name, r.out);
  };
  variant("where.json", with(with({"search", "--type", "0"}, smallmaps),
                             {"--seeds", "0+60", "--where", "land>=21", "--top", "5", "--json", "--shard", "2/3"}));
  variant("wide.json", with(with({"search", "--type", "0", "--objects", "50"}, smallmaps),
                            {"--seeds", "0+60", "--where", "land>=20", "--top", "5", "--json", "--shard", "2/3"}));
  variant("shaped.json", with(with({"search", "--type", "0", "--symmetry", "mirror-x"}, smallmaps),
                              {"--seeds", "0+60", "--where", "land>=20", "--top", "5", "--json", "--shard", "2/3"}));
  variant("seeds.json", with(with({"search", "--type", "0"}, smallmaps),
                             {"--seeds", "0+61", "--where", "land>=20", "--top", "5", "--json", "--shard", "2/3"}));
  variant("half.json", with(with({"search", "--type", "0"}, smallmaps),
                            {"--seeds", "0+60", "--where", "land>=20", "--top", "5", "--json", "--shard", "1/2"}));
  // The same search over a type one of whose files was edited since.
  const fs::path land = fs::path("maps") / "randomizer" / "temperate.land";
  const std::string unedited = slurp(land);
  kvtest::writefile(land, unedited + "\r\n");
  variant("edited.json", with(with({"search", "--type", "0"}, smallmaps),
                              {"--seeds", "0+60", "--where", "land>=20", "--top", "5", "--json", "--shard", "2/3"}));
  kvtest::writefile(land, unedited);
  const std::vector<std::string> pack = with(with({"batch", "--type", "0"}, smallmaps), {"--seeds", "0+3"});
  ASSERT_EQ(kvrand(with(pack, {"--shard", "1/2", "--manifest", "pack.csv"})).status, 0);
  ASSERT_EQ(kvrand(with(pack, {"--shard", "2/2", "--manifest", "other.csv"})).status, 0);
  kvtest::writefile("broken.json", "{\"searched\":1,");
  kvtest::writefile("stranger.json", replaced(slurp(shards[1]), "{\"seed\":", "{\"seed\":999999,\"x\":"));
  kvtest::writefile("notjson.json", "{\"searched\":1}");
  // Counts that cannot be, and a member that says two things.
  kvtest::writefile("overflow.json", withnumber(slurp(shards[1]), "matched", "9223372036854775807"));
  kvtest::writefile("overmatched.json", withnumber(withnumber(slurp(shards[1]), "searched", "10"), "matched", "11"));
  kvtest::writefile("twice.json", replaced(slurp(shards[1]), "{\"searched\":", "{\"matched\":0,\"searched\":"));
  variant("many.json", with(with({"search", "--type", "0"}, smallmaps),
                            {"--seeds", "0+60", "--where", "land>=20", "--top", "5", "--json", "--shard", "1/40"}));
  const std::string s1 = shards[0], s2 = shards[1], s3 = shards[2];

  struct refusalcase {
    std::vector<std::string> files;
    int status;
    std::string err;
  };
  const std::string usage = "\nRun 'kvrand merge --help' for usage.\n";
  const std::vector<refusalcase> cases = {
      {{}, 2, "kvrand: 'kvrand merge' needs at least one FILE" + usage},
      {{s1, "missing.json"}, 1, "kvrand: File not found.\nmissing.json\n"},
      {{s1, "where.json", s3}, 1,
       "kvrand: «where.json»: другой поиск, чем в «shard-1.json» (where: \"land>=20\", \"land>=21\").\n"},
      {{s1, "wide.json", s3}, 1, "kvrand: «wide.json»: другой поиск, чем в «shard-1.json» (objects: 100, 50).\n"},
      {{s1, "shaped.json", s3}, 1,
       "kvrand: «shaped.json»: другой поиск, чем в «shard-1.json» (symmetry: \"none\", \"mirror-x\").\n"},
      {{s1, "edited.json", s3}, 1,
       "kvrand: «edited.json»: другой поиск, чем в «shard-1.json» (typefiles: \"" + typefiles(slurp(s1)) + "\", \"" +
           typefiles(slurp("edited.json")) + "\").\n"},
      {{s1, "seeds.json", s3}, 1,
       "kvrand: «seeds.json»: другой поиск, чем в «shard-1.json» (seeds: \"0-59\", \"0-60\").\n"},
      {{s1, "half.json"}, 1, "kvrand: «half.json»: доля 1/2, а в «shard-1.json» доли из 3.\n"},
      {{s1, s2}, 1, "kvrand: Не хватает долей поиска: 3/3. Слияние даёт результат только всего диапазона.\n"},
      {{s1, s2, s3, s2}, 1, "kvrand: «shard-2.json»: доля 2/3 уже есть в «shard-2.json».\n"},
      {{s1, "overflow.json", s3}, 1,
       "kvrand: «overflow.json»: подошло больше зёрен (9223372036854775807), чем измерено (20).\n"},
      {{s1, "overmatched.json", s3}, 1, "kvrand: «overmatched.json»: подошло больше зёрен (11), чем измерено (10).\n"},
      {{s1, "twice.json", s3}, 1, "kvrand: «twice.json»: поле «matched» дважды.\n"},
      {{"many.json"}, 1,
       "kvrand: Не хватает долей поиска: 2/40, 3/40, 4/40, 5/40, 6/40, 7/40, 8/40, 9/40, 10/40, 11/40 и ещё 29. "
       "Слияние даёт результат только всего диапазона.\n"},
      {{s1, "stranger.json", s3}, 1, "kvrand: «stranger.json»: находка 999999 не из этой доли.\n"},
      {{s1, "broken.json"}, 1, "kvrand: «broken.json»: Не JSON (байт 14): здесь должно быть: строка.\n"},
      {{"notjson.json"}, 1,
       "kvrand: «notjson.json»: нет описания поиска «run»: выведено не 'kvrand search --json' этой версии.\n"},
      {{s1, "pack.csv"}, 1,
       "kvrand: «pack.csv»: список пакета CSV, а «shard-1.json» — результат поиска (search --json).\n"},
      {{"pack.csv", "other.csv", "-o", "pack.json"}, 1,
       "kvrand: Слияние пишет списки в формате входных файлов (список пакета CSV): «pack.json» с другим "
       "окончанием.\n"},
  };
  for (const refusalcase& c : cases) {
    SCOPED_TRACE(c.err);
    // Nothing is written where the result would go.
    const bool ownoutput = std::find(c.files.begin(), c.files.end(), "-o") != c.files.end();
    kvtest::writefile("untouched.csv", "old");
    const kvtest::ran r = kvrand(with(with({"merge"}, c.files), ownoutput ? std::vector<std::string>{}
                                                                           : std::vector<std::string>{"-o", "untouched.csv"}));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp("untouched.csv"), "old");
    EXPECT_FALSE(fs::exists("pack.json"));
  }
  // The good ones merge.
  const kvtest::ran good = kvrand({"merge", "pack.csv", "other.csv"});
  EXPECT_EQ(good.status, 0) << good.err;
}

TEST(Merge, PackManifestsGiveTheManifestOfOneRun) {
  kvtest::workfolder wf;
  bundledworkspace();
  for (const std::string ending : {".csv", ".json"}) {
    SCOPED_TRACE(ending);
    const std::vector<std::string> pack =
        with(with({"batch", "--type", "1"}, smallmaps), {"--seeds", "-20+90", "--name", "m{seed}"});
    fs::create_directories("whole");
    fs::create_directories("sharded");
    fs::current_path("whole");
    bundledworkspace();
    ASSERT_EQ(kvrand(with(pack, {"--save", "compact", "--manifest", "../whole" + ending})).status, 0);
    fs::current_path("../sharded");
    bundledworkspace();
    std::vector<std::string> parts;
    for (int i = 1; i <= 3; ++i) {
      parts.push_back("../part" + std::to_string(i) + ending);
      const kvtest::ran r = kvrand(with(pack, {"--shard", std::to_string(i) + "/3", "--jobs", "2", "--save",
                                               "compact", "--manifest", parts.back()}));
      ASSERT_EQ(r.status, 0) << r.err;
    }
    // Shard 2 run again finds its maps made: "kept", the same maps; its
    // manifest stands for shard 2 in place of the first one, never beside it.
    const kvtest::ran again =
        kvrand(with(pack, {"--shard", "2/3", "--save", "compact", "--manifest", "../again" + ending}));
    ASSERT_EQ(again.status, 0) << again.err;
    ASSERT_NE(slurp("../again" + ending).find("kept"), std::string::npos);
    // Run again with --force, it writes them anew: the rows of one run.
    const kvtest::ran forced =
        kvrand(with(pack, {"--shard", "2/3", "--save", "compact", "--force", "--manifest", "../forced" + ending}));
    ASSERT_EQ(forced.status, 0) << forced.err;
    fs::current_path("..");
    for (std::string& p : parts) p = p.substr(3);
    const kvtest::ran twice = kvrand({"merge", "again" + ending, parts[2], parts[0], parts[1]});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.err, "kvrand: «" + parts[1] + "»: доля 2/3 уже есть в «again" + ending + "».\n");
    const kvtest::ran kept = kvrand({"merge", "again" + ending, parts[2], parts[0], "-o", "kept" + ending});
    ASSERT_EQ(kept.status, 0) << kept.err;
    std::string keptrows = slurp("kept" + ending);
    for (size_t at; (at = keptrows.find("kept")) != std::string::npos;) keptrows.replace(at, 4, "wrote");
    EXPECT_EQ(keptrows, slurp("whole" + ending));
    const kvtest::ran merged = kvrand({"merge", "forced" + ending, parts[2], parts[0], "-o", "merged" + ending});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(slurp("merged" + ending), slurp("whole" + ending));
    EXPECT_EQ(slurp("merged" + ending + ".run"), slurp("whole" + ending + ".run"));
    // Merged, once more, with itself: a whole pack of one shard.
    ASSERT_EQ(kvrand({"merge", "merged" + ending, "-o", "remerged" + ending}).status, 0);
    EXPECT_EQ(slurp("remerged" + ending), slurp("whole" + ending));
    // And the maps themselves, byte for byte.
    for (int32_t seed : {-20, -1, 0, 41, 69})
      EXPECT_EQ(slurp("sharded/maps/m" + std::to_string(seed) + ".kvmap"),
                slurp("whole/maps/m" + std::to_string(seed) + ".kvmap"))
          << seed;
    fs::remove_all("whole");
    fs::remove_all("sharded");
  }
}

TEST(Merge, PackShardsThatDoNotMakeOnePackAreRefused) {
  kvtest::workfolder wf;
  bundledworkspace();
  const std::vector<std::string> pack = with(with({"batch", "--type", "0"}, smallmaps), {"--seeds", "0+9"});
  const auto shard = [&](const std::string& file, const std::string& which, const std::vector<std::string>& more) {
    const kvtest::ran r = kvrand(with(with(pack, more), {"--shard", which, "--manifest", file}));
    EXPECT_EQ(r.status, 0) << r.err;
  };
  shard("p1.csv", "1/3", {});
  shard("p2.csv", "2/3", {});
  shard("p3.csv", "3/3", {});
  shard("objects.csv", "2/3", {"--objects", "50"});
  const fs::path land = fs::path("maps") / "randomizer" / "temperate.land";
  const std::string unedited = slurp(land);
  kvtest::writefile(land, unedited + "\r\n");
  shard("edited.csv", "2/3", {});
  kvtest::writefile(land, unedited);
  // Shard 2's manifest, its rows changed, under another name with its record.
  const std::string rows = slurp("p2.csv"), record = slurp("p2.csv.run");
  const auto variant = [&](const std::string& name, const std::string& manifest, const std::string& run) {
    kvtest::writefile(name, manifest);
    if (!run.empty()) kvtest::writefile(name + ".run", run);
  };
  const std::string lastrow = rows.substr(rows.rfind('\n', rows.size() - 2) + 1);
  variant("norecord.csv", rows, "");
  variant("stopped.csv", rows.substr(0, rows.size() - lastrow.size()),
          replaced(replaced(record, "\"complete\":true", "\"complete\":false"), "\"rows\":3", "\"rows\":2"));
  variant("cut.csv", rows.substr(0, rows.size() - 1), record);
  variant("short.csv", rows.substr(0, rows.size() - lastrow.size()), record);
  variant("long.csv", rows + lastrow, record);
  variant("misplaced.csv", replaced(rows, "\n1,", "\n2,"), record);
  variant("columns.csv", replaced(rows, "seed,name", "seed,nom"), record);
  struct refusalcase {
    std::vector<std::string> files;
    std::string err;
  };
  const std::vector<refusalcase> cases = {
      {{"p1.csv", "p3.csv"},
       "kvrand: Не хватает долей пакета: 2/3. Слияние даёт результат только всего диапазона.\n"},
      {{"p1.csv", "p2.csv", "p3.csv", "p2.csv"}, "kvrand: «p2.csv»: доля 2/3 уже есть в «p2.csv».\n"},
      {{"p1.csv", "objects.csv", "p3.csv"},
       "kvrand: «objects.csv»: другой пакет, чем в «p1.csv» (objects: 100, 50).\n"},
      {{"p1.csv", "edited.csv", "p3.csv"},
       "kvrand: «edited.csv»: другой пакет, чем в «p1.csv» (typefiles: \"" + typefiles(slurp("p1.csv.run")) +
           "\", \"" + typefiles(slurp("edited.csv.run")) + "\").\n"},
      {{"p1.csv", "norecord.csv", "p3.csv"},
       "kvrand: «norecord.csv»: рядом нет записи о прогоне «norecord.csv.run» (её пишет 'kvrand batch --manifest "
       "FILE' этой версии; перенесите её вместе со списком).\n"},
      {{"p1.csv", "stopped.csv", "p3.csv"},
       "kvrand: «stopped.csv»: доля остановлена после 2 из 3 карт; запустите её снова: сделанные ею карты "
       "останутся как есть (kept), а с --force будут записаны заново теми же байтами, и список совпадёт со "
       "списком одного прогона.\n"},
      {{"p1.csv", "cut.csv", "p3.csv"},
       "kvrand: «cut.csv»: последняя строка без конца строки: доля оборвана, запустите её снова.\n"},
      {{"p1.csv", "short.csv", "p3.csv"}, "kvrand: «short.csv»: строк меньше, чем в записи о прогоне (3).\n"},
      {{"p1.csv", "long.csv", "p3.csv"}, "kvrand: «long.csv»: строк больше, чем в записи о прогоне (3).\n"},
      {{"p1.csv", "misplaced.csv", "p3.csv"},
       "kvrand: «misplaced.csv»: строка 2 не зерна 1 (0 строк до неё).\n"},
      {{"p1.csv", "columns.csv", "p3.csv"}, "kvrand: «columns.csv»: другие столбцы, чем в «p1.csv».\n"},
  };
  for (const refusalcase& c : cases) {
    SCOPED_TRACE(c.err);
    kvtest::writefile("untouched.csv", "old");
    const kvtest::ran r = kvrand(with(with({"merge"}, c.files), {"-o", "untouched.csv"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp("untouched.csv"), "old");
    EXPECT_FALSE(fs::exists("untouched.csv.run"));
    // Nor anything on standard output, also where the fault shows only among the rows.
    if (c.err.find("строк") != std::string::npos || c.err.find("столбцы") != std::string::npos) {
      const kvtest::ran shown = kvrand(with({"merge"}, c.files));
      EXPECT_EQ(shown.out, "");
    }
  }
  const kvtest::ran good = kvrand({"merge", "p3.csv", "p1.csv", "p2.csv"});
  EXPECT_EQ(good.status, 0) << good.err;
}

// What a search stopped after its first seeds writes is the document of a
// search of those seeds alone, but for the range it names and "complete".
TEST(Merge, AStoppedSearchTakenUpAgainEqualsOneRun) {
  kvtest::workfolder wf;
  bundledworkspace();
  struct resumecase {
    std::vector<std::string> args;  // after the seeds
    std::string shard;
    int64_t measured;  // seeds of the shard measured before the stop
  };
  const std::vector<resumecase> cases = {
      {{"--where", "land>=20 islands>=2", "--top", "6"}, "1/1", 30},
      {{"--where", "lakes>=1", "--by", "-largest", "--top", "5"}, "2/3", 15},
      {{"--top", "4"}, "3/4", 6},
      {{"--where", "land>=25 islands>=3", "--first", "5"}, "2/2", 3},
      // (--first: stopped before the first K were known.)
      {{"--where", "land>=35", "--first", "400"}, "1/1", 50},
  };
  for (const resumecase& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back() + " " + c.shard);
    const auto search = [&](const std::string& seeds, const std::vector<std::string>& more) {
      return with(with(with(with({"search", "--type", "0"}, smallmaps), {"--seeds", seeds, "--json", "--shard", c.shard}),
                       c.args),
                  more);
    };
    const kvtest::ran whole = kvrand(search("0+120", {}));
    ASSERT_EQ(whole.status, 0) << whole.err;
    // The shard's first seeds: those of a range as long as they reach.
    const int32_t n = std::stoi(c.shard.substr(c.shard.find('/') + 1));
    const kvtest::ran prefix = kvrand(search("0+" + std::to_string(c.measured * n), {}));
    ASSERT_EQ(prefix.status, 0) << prefix.err;
    const std::string stopped =
        replaced(replaced(prefix.out, "\"seeds\":\"0-" + std::to_string(c.measured * n - 1) + "\"", "\"seeds\":\"0-119\""),
                 "\"complete\":true", "\"complete\":false");
    kvtest::writefile("result.json", stopped);
    const kvtest::ran resumed = kvrand(search("0+120", {"-o", "result.json", "--resume"}));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.out, "wrote\tresult.json\n");
    EXPECT_EQ(slurp("result.json"), whole.out);
  }
  // Another search's document is not taken up, and stays as it was.
  kvtest::writefile("other.json", replaced(slurp("result.json"), "\"objects\":100", "\"objects\":50"));
  const kvtest::ran other = kvrand(with(with({"search", "--type", "0"}, smallmaps),
                                        {"--seeds", "0+120", "--json", "--where", "land>=35", "--first", "400", "-o",
                                         "other.json", "--resume"}));
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.err, "kvrand: «other.json»: другой поиск (objects: 50, 100); --resume продолжает только тот же поиск.\n");
  EXPECT_NE(slurp("other.json").find("\"objects\":50"), std::string::npos);
}
