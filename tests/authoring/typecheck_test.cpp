// The map-type checker on the bundled types and on copies of them with one
// mistake each: every mistake gives a finding that names its file and says
// what to do, and the other type stays clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "authoring/typecheck.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "testsupport.h"

using namespace kv;
using kvtest::cp;
using kvtest::writefile;
namespace fs = std::filesystem;

namespace {

// Relative, so it resolves against the current folder at the moment of use. Paths built from it
// reach the copied types, not the ones in the source tree.
const fs::path typesdir = "maps/randomizer";

// Gives one char per byte with no decoding, so text stays in the encoding of the file and an index
// into the string is a file offset. replacein and patchsheet rely on both.
std::string slurp(const fs::path& p) {
  const std::vector<uint8_t> b = kvtest::readfile(p);
  return std::string(b.begin(), b.end());
}

// The bundled types copied into the working folder.
void copybundled() {
  // Without an overwrite option, fs::copy throws when a target file already exists, so this needs
  // a folder that holds no maps yet. Working on a copy leaves the source tree untouched.
  fs::copy(fs::path(KV_SOURCE_DIR) / "data" / "maps", "maps", fs::copy_options::recursive);
}

// Replaces the first occurrence of from (UTF-8, written as Windows-1251) in a file.
void replacein(const fs::path& p, const std::string& from, const std::string& to) {
  // Both texts go through cp before they touch the file, because the search compares raw bytes and
  // the UTF-8 literal of a Cyrillic key would not match the bytes on disk.
  std::string s = slurp(p);
  const size_t at = s.find(cp(from));
  // A bundled file that no longer holds the text fails here. ASSERT leaves only this helper, so
  // the calling test runs on with the file unpatched but is already marked as failed. Without the
  // check, replace would throw on npos.
  ASSERT_NE(at, std::string::npos) << from;
  s.replace(at, cp(from).size(), cp(to));
  writefile(p, s);
}

// Takes raw bytes, unlike replacein: Cyrillic text has to be passed through cp by the caller, and
// a line end is added only if the caller writes one.
void append(const fs::path& p, const std::string& bytes) { writefile(p, slurp(p) + bytes); }

// Patches a little-endian 32-bit or 16-bit field of the temperate sheet.
void patchsheet(size_t at, uint32_t v, int bytes) {
  const fs::path p = "maps/temperate/blocks.bmp";
  std::string s = slurp(p);
  // The lowest byte goes first. Width 704 is 0x2C0, so patchsheet(18, 704, 4) writes C0 02 00 00
  // at offsets 18 to 21, the width field of a BMP header. The file keeps its length.
  for (int i = 0; i < bytes; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  writefile(p, s);
}

// The result points into reports, so the vector must outlive it. The name has to match in full
// after the folder; a missing report throws, which ends the test instead of handing back a wrong
// one.
const typereport& typenamed(const std::vector<typereport>& reports, const std::string& file) {
  for (const typereport& r : reports)
    if (r.file == "maps/randomizer/" + file) return r;
  throw std::runtime_error("no report for " + file);
}

// One way to spoil the temperate type and the finding it must cause. The row asks for one finding
// that meets all its conditions; further findings caused by the same edit are allowed.
struct mistake {
  const char* what;
  // Runs after copybundled, in the row's own folder, and edits the copies there.
  std::function<void()> make;
  severity level;
  const char* file;     // the finding's file ends so
  // 0 is a real value to match, not a wildcard: rows use it where the finding belongs to no single
  // line, such as a missing key or an unreadable file.
  int line;             // -1: any
  const char* key;      // "" : any
  const char* message;  // a part of the message
};

// Builds the bytes of an obstacle file with one obstacle of w by h cells, all showing the same
// tile: the count 1, the width, the height, then w * h tile numbers.
std::string obstacles(uint16_t w, uint16_t h, uint16_t tile) {
  std::string b;
  kvtest::putu16(b, 1);
  kvtest::putu16(b, w);
  kvtest::putu16(b, h);
  // w is widened first because two uint16_t values are promoted to int, where 65535 * 65535 would
  // overflow.
  for (uint32_t i = 0; i < uint32_t{w} * h; ++i) kvtest::putu16(b, tile);
  return b;
}

const std::vector<mistake>& mistakes() {
  static const std::vector<mistake> table = {
      {"LF-only land rules",
       [] {
         std::string s = slurp(typesdir / "temperate.land");
         // Dropping every CR leaves the rules themselves intact, so the line ends are the only
         // thing wrong.
         s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
         writefile(typesdir / "temperate.land", s);
       },
       severity::error, "temperate.land", 1, "", "LF alone"},
      {"last rule without its line end",
       [] { append(typesdir / "temperate.shore", "3-2:1;12"); }, severity::error,
       "temperate.shore", 95, "", "has no CR LF and is not read"},
      {"rule file too large to read",
       [] { writefile(typesdir / "temperate.land", std::string(17 * 1024 * 1024, '1')); },
       severity::error, "temperate.land", 0, "Землеправ", "cannot be read"},
      {"description saved in UTF-8",
       [] {
         const std::string s = slurp(typesdir / "temperate.nfo");
         writefile(typesdir / "temperate.nfo", toutf8(s));
       },
       severity::error, "temperate.nfo", 0, "", "UTF-8"},
      {"only the name in UTF-8",
       [] {
         std::string s = slurp(typesdir / "temperate.nfo");
         const std::string name = cp("Имя=Умеренный");
         // The key stays in Windows-1251 and only the value becomes UTF-8, which leaves one file
         // in two encodings. If the name were not found, replace would throw on npos.
         s.replace(s.find(name), name.size(), cp("Имя=") + "Умеренный");
         writefile(typesdir / "temperate.nfo", s);
       },
       severity::error, "temperate.nfo", 3, "Имя", "UTF-8"},
      {"misspelt key",
       [] { replacein(typesdir / "temperate.nfo", "Палитра=", "Палитр="); }, severity::error,
       "temperate.nfo", 4, "Палитр", "unknown"},
      {"the misspelt key's setting is missing",
       [] { replacein(typesdir / "temperate.nfo", "Палитра=", "Палитр="); }, severity::error,
       "temperate.nfo", 0, "Палитра", "missing"},
      {"TileN beyond the sheet",
       [] { replacein(typesdir / "temperate.nfo", "TileN=60", "TileN=70"); }, severity::error,
       "blocks.bmp", -1, "Блоки", "holds 60 tiles"},
      {"TileN 0", [] { replacein(typesdir / "temperate.nfo", "TileN=60", "TileN=0"); },
       severity::error, "temperate.nfo", 9, "TileN", "TileN is 0"},
      {"short passability table",
       [] { writefile("maps/temperate/pass.dat", std::string(10, '\0')); }, severity::error,
       "pass.dat", -1, "Проходимость", "holds 10 bytes"},
      {"obstacle tile beyond TileN",
       [] { writefile(typesdir / "temperate.obs", obstacles(1, 1, 60)); }, severity::error,
       "temperate.obs", -1, "Препятствия", "tile 60"},
      {"obstacle larger than any map",
       [] { writefile(typesdir / "temperate.obs", obstacles(20000, 1, 6)); }, severity::error,
       "temperate.obs", -1, "", "larger than any map"},
      {"obstacle file shorter than it announces",
       [] {
         std::string b = obstacles(2, 2, 6);
         // obstacles(2, 2, 6) gives three header values and four tiles, 14 bytes. Cutting two
         // removes the last tile while the header still announces 2 by 2.
         b.resize(b.size() - 2);
         writefile(typesdir / "temperate.obs", b);
       },
       severity::error, "temperate.obs", -1, "", "ends inside obstacle 0"},
      {"sheet 704 wide", [] { patchsheet(18, 704, 4); }, severity::error, "blocks.bmp", -1, "",
       "704 pixels wide"},
      {"RLE sheet", [] { patchsheet(30, 1, 4); }, severity::error, "blocks.bmp", -1, "",
       "compressed"},
      {"24-bit sheet", [] { patchsheet(28, 24, 2); }, severity::error, "blocks.bmp", -1, "",
       "24 bits per pixel"},
      {"sheet palette against the palette file", [] { patchsheet(54 + 4 * 200, 0x55, 1); },
       severity::warning, "blocks.bmp", -1, "", "index 200"},
      {"missing file and the key that named it",
       [] { replacein(typesdir / "temperate.nfo", "Берег=temperate.shore", "Берег=nothere.shore"); },
       severity::error, "temperate.nfo", 11, "Берег", "nothere.shore"},
      {"file name out of the maps folder",
       [] { replacein(typesdir / "temperate.nfo", "Блоки=temperate\\blocks.bmp", "Блоки=..\\x.bmp"); },
       severity::error, "temperate.nfo", 12, "Блоки", "leads out"},
      {"short palette", [] { writefile(typesdir / "temperate.pal", std::string(100, '\x08')); },
       severity::error, "temperate.pal", -1, "Палитра", "holds 100 bytes"},
      {"minimap colour 2",
       [] {
         std::string s = slurp(typesdir / "temperate.pal");
         // Overwrites one byte and keeps the length, so this row does not turn into another case
         // of the short palette.
         s[3] = 2;
         writefile(typesdir / "temperate.pal", s);
       },
       severity::warning, "temperate.pal", -1, "", "palette index 2"},
      {"contradicting land rules", [] { append(typesdir / "temperate.land", "24:1\r\n"); },
       severity::warning, "temperate.land", 162, "", "gives 1 here but 2"},
      {"land rule that never matches", [] { append(typesdir / "temperate.land", "0:2\r\n"); },
       severity::warning, "temperate.land", 162, "", "never matches"},
      {"shore rule for a mask the land rules fill",
       [] { append(typesdir / "temperate.shore", "3-2:24;12\r\n"); }, severity::warning,
       "temperate.shore", 95, "", "become land"},
      {"mask covered twice",
       [] { append(typesdir / "temperate.shore", "3-2:1;12\r\n"); }, severity::warning,
       "temperate.shore", 95, "", "covered twice"},
      {"mask covered twice with another tile",
       [] { append(typesdir / "temperate.shore", "3-2:1;13\r\n"); }, severity::warning,
       "temperate.shore", 95, "", "another tile"},
      {"mask no shore rule covers",
       [] { replacein(typesdir / "temperate.shore", "3-2:1;12\r\n", ""); }, severity::warning,
       "temperate.shore", 0, "", "no shore rule"},
      {"shore tile beyond TileN", [] { append(typesdir / "temperate.shore", "3-2:2;99\r\n"); },
       severity::error, "temperate.shore", 95, "", "tile 99"},
      {"an obstacle drawn with a coast tile", [] { writefile(typesdir / "temperate.obs", obstacles(1, 1, 12)); },
       severity::warning, "temperate.nfo", 0, "", "tile 12 is both a coast tile (shore rule 1) and a tile of obstacle 0"},
      {"line that is no rule", [] { append(typesdir / "temperate.shore", "3-2 2 14\r\n"); },
       severity::error, "temperate.shore", 95, "", "is not a shore rule"},
      {"value that is no number",
       [] { replacein(typesdir / "temperate.nfo", "ДЗБ=6", "ДЗБ=six"); }, severity::error,
       "temperate.nfo", 6, "ДЗБ", "not a whole number"},
      {"key written twice", [] { append(typesdir / "temperate.nfo", cp("НЗБ=6\r\n")); },
       severity::warning, "temperate.nfo", 15, "НЗБ", "set again"},
  };
  return table;
}

TEST(typecheck, bundledtypesareclean) {
  kvtest::workfolder folder;
  copybundled();
  // An empty selection list means all types, hence the two reports expected below.
  const std::vector<typereport> reports = checkmaptypes("maps\\", {});
  ASSERT_EQ(reports.size(), 2u);
  for (const typereport& r : reports) {
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(r.findings.empty()) << r.file << ": " << r.findings.front().message;
    EXPECT_TRUE(r.rulesread);
  }
  // The name comes out in UTF-8 although the description file holds it in Windows-1251.
  EXPECT_EQ(reports[0].name, "Умеренный");
}

TEST(typecheck, everymistakeisexplained) {
  for (const mistake& m : mistakes()) {
    SCOPED_TRACE(m.what);
    // A new folder for each row keeps the mistakes from piling up, and copybundled would throw on
    // files left by the row before.
    kvtest::workfolder folder;
    copybundled();
    m.make();
    const std::vector<typereport> reports = checkmaptypes("maps\\", {});
    ASSERT_EQ(reports.size(), 2u);
    const typereport& broken = typenamed(reports, "temperate.nfo");
    const auto hit = std::find_if(broken.findings.begin(), broken.findings.end(), [&](const finding& f) {
      return f.level == m.level && f.file.ends_with(m.file) && (m.line < 0 || f.line == m.line) &&
             (std::string(m.key).empty() || f.key == m.key) &&
             f.message.find(m.message) != std::string::npos;
    });
    // A row without its finding lists what was found instead and moves on, so one run shows all
    // such rows. The ASSERT on the report count above ends the whole test.
    if (hit == broken.findings.end()) {
      std::string all;
      for (const finding& f : broken.findings)
        all += "\n  " + f.file + ":" + std::to_string(f.line) + " [" + f.key + "] " + f.message;
      ADD_FAILURE() << "no finding \"" << m.message << "\" in " << m.file << "; found:" << all;
      continue;
    }
    // The folder is passed as "maps\\", but findings must report paths with forward slashes.
    EXPECT_TRUE(hit->file.starts_with("maps/")) << hit->file;
    EXPECT_FALSE(hit->advice.empty());
    // One broken type hides nothing of the other.
    EXPECT_TRUE(typenamed(reports, "winter.nfo").findings.empty());
  }
}

TEST(typecheck, typesofonenamearetold) {
  kvtest::workfolder folder;
  copybundled();
  replacein(typesdir / "winter.nfo", "Имя=Зимний", "Имя=Умеренный");
  const std::vector<typereport> reports = checkmaptypes("maps\\", {});
  ASSERT_EQ(reports.size(), 2u);
  // The clash has to be told on both sides: report 0 names the file of report 1, and the other way
  // round.
  for (const auto& [self, other] : {std::pair{0, 1}, std::pair{1, 0}}) {
    const std::vector<finding>& f = reports[static_cast<size_t>(self)].findings;
    // Exactly one finding, so the shared name must not set off any further complaint.
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].level, severity::warning);
    EXPECT_EQ(f[0].message, "the name Умеренный is also the name of " + reports[static_cast<size_t>(other)].file);
  }
}

TEST(typecheck, selectsbynumbernameorfile) {
  kvtest::workfolder folder;
  copybundled();
  // Four ways to pick the same type: its number counted from 0, its name in UTF-8, its file name,
  // and its path in another letter case.
  for (const std::string s : {"1", "Зимний", "winter.nfo", "maps/randomizer/WINTER.NFO"}) {
    const std::vector<typereport> r = checkmaptypes("maps\\", {s});
    ASSERT_EQ(r.size(), 1u) << s;
    // index keeps the type's place among all types, so it is 1 even though this report is the only
    // element of the result.
    EXPECT_EQ(r[0].index, 1) << s;
  }
  // The bundled types are numbered 0 and 1. A number or name that fits none must throw a refusal,
  // not return an empty list.
  EXPECT_THROW(checkmaptypes("maps\\", {"7"}), refusal);
  EXPECT_THROW(checkmaptypes("maps\\", {"Летний"}), refusal);
}

TEST(typecheck, coveragetellseverymask) {
  kvtest::workfolder folder;
  copybundled();
  // Taking out this rule leaves mask 1 with no shore rule, which makes its fate fallback below.
  // The rule appended next gives mask 2 a second, different tile, which makes it a contradiction.
  replacein(typesdir / "temperate.shore", "3-2:1;12\r\n", "");
  append(typesdir / "temperate.shore", "3-2:2;13\r\n");
  const std::vector<typereport> reports = checkmaptypes("maps\\", {"0"});
  // The array is indexed by the mask itself, 0 to 255. It is computed from the type held in the
  // report, so no file is read here by the test.
  const std::array<maskcover, 256> c = shorecoverage(reports[0].type);
  EXPECT_EQ(c[0].fate, maskfate::none);
  EXPECT_EQ(c[1].fate, maskfate::fallback);
  EXPECT_EQ(c[2].fate, maskfate::contradiction);
  // A contradiction still carries a tile, here the 13 of the appended rule.
  EXPECT_EQ(c[2].tile, 13);
  // The bundled land rules already fill mask 24, so no shore tile is due there.
  EXPECT_EQ(c[24].fate, maskfate::land);
  EXPECT_EQ(c[4].fate, maskfate::tile);
  EXPECT_EQ(c[4].tile, 13);
}

TEST(typecheck, jsonholdseveryfinding) {
  kvtest::workfolder folder;
  copybundled();
  // The quote inside the key does two jobs: the altered key gives two errors, one unknown and one
  // missing, and its name puts a character into the JSON that has to be escaped.
  replacein(typesdir / "temperate.nfo", "Палитра=", "Пал\"итра=");
  const std::string json = reportjson(checkmaptypes("maps\\", {}));
  EXPECT_NE(json.find("\"errors\":2"), std::string::npos) << json;
  EXPECT_NE(json.find("\\\""), std::string::npos) << json;  // the quote escaped
  // Matches the fields as one run of text, so their order and the absence of spaces are part of
  // what is checked, as is Cyrillic written unescaped.
  EXPECT_NE(json.find("\"file\":\"maps/randomizer/winter.nfo\",\"name\":\"Зимний\",\"errors\":0"),
            std::string::npos)
      << json;
}

}  // namespace

// Separates errors that would spoil a map from those that leave it whole. Level alone does not
// decide: a misspelt key and a value that is no number are errors in the table above, yet they
// expect no breaking finding here.
TEST(typecheck, errorsthatbreakmapsaretoldapart) {
  struct row {
    const char* what;
    std::function<void()> make;
    const char* breaking;  // the first finding that breaks maps; "" for none
  };
  // The ranges in the messages are first tile to first plus count minus one. Land from 58 with 6
  // tiles runs to 63, past the last tile 59 of a sheet of 60; water from -5 with 6 tiles runs to
  // 0. With 13 water tiles, 0 to 12 overlaps land starting at 6, but all of these tiles exist, so
  // no map breaks.
  const std::vector<row> rows = {
      {"TileN 0", [] { replacein(typesdir / "temperate.nfo", "TileN=60", "TileN=0"); }, "TileN is 0"},
      {"no TileN", [] { replacein(typesdir / "temperate.nfo", "TileN=60", "Tile=60"); }, "the key TileN is missing"},
      {"negative water tiles", [] { replacein(typesdir / "temperate.nfo", "НВБ=0", "НВБ=-5"); },
       "the plain water tiles -5 to 0"},
      {"negative count", [] { replacein(typesdir / "temperate.nfo", "ДЗБ=6", "ДЗБ=-1"); },
       "the number of plain land tiles is -1"},
      {"land beyond the sheet", [] { replacein(typesdir / "temperate.nfo", "НЗБ=6", "НЗБ=58"); },
       "the plain land tiles 58 to 63"},
      {"shore tile beyond TileN", [] { append(typesdir / "temperate.shore", "3-2:2;99\r\n"); }, "tile 99"},
      {"obstacle tile beyond TileN", [] { writefile(typesdir / "temperate.obs", obstacles(1, 1, 60)); },
       "has the tile 60"},
      {"short passability table", [] { writefile("maps/temperate/pass.dat", std::string(10, '\0')); },
       "holds 10 bytes"},
      {"sheet too small for TileN", [] { replacein(typesdir / "temperate.nfo", "TileN=60", "TileN=70"); },
       "holds 60 tiles"},
      // Errors and warnings that leave every map whole.
      {"water and land overlap", [] { replacein(typesdir / "temperate.nfo", "ДВБ=6", "ДВБ=13"); }, ""},
      {"coast tile among the land tiles", [] { replacein(typesdir / "temperate.shore", "3-2:1;12", "3-2:1;7"); }, ""},
      {"obstacle on a coast tile", [] { writefile(typesdir / "temperate.obs", obstacles(1, 1, 12)); }, ""},
      {"sheet colours against the palette", [] { patchsheet(54 + 4 * 200, 0x55, 1); }, ""},
      {"misspelt key", [] { replacein(typesdir / "temperate.nfo", "Палитра=", "Палитр="); }, ""},
      {"mask no shore rule covers", [] { replacein(typesdir / "temperate.shore", "3-2:1;12\r\n", ""); }, ""},
      {"value that is no number", [] { replacein(typesdir / "temperate.nfo", "ДЗБ=6", "ДЗБ=6x"); }, ""},
      {"land count 0", [] { replacein(typesdir / "temperate.nfo", "ДЗБ=6", "ДЗБ=0"); }, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    kvtest::workfolder folder;
    copybundled();
    r.make();
    const std::vector<typereport> reports = checkmaptypes("maps\\", {"temperate"});
    ASSERT_EQ(reports.size(), 1u);
    // Points into reports[0], or is null when no finding breaks maps.
    const finding* f = firstbreaking(reports[0]);
    if (!*r.breaking) {
      // Dereferencing f in the message is sound because the message is built only when the
      // expectation fails, that is when f is not null.
      EXPECT_EQ(f, nullptr) << findingline(*f);
      continue;
    }
    // Must stop the test here, since the lines below read through f.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->level, severity::error);
    EXPECT_NE(f->message.find(r.breaking), std::string::npos) << findingline(*f);
  }
}

TEST(typecheck, numbersbeyond32bitsareerrors) {
  kvtest::workfolder folder;
  copybundled();
  // 4294967302 is 2^32 + 6, so cut to 32 bits it becomes 6, the value the file had before. The
  // type therefore stays as it was, which is why a single finding is expected and none that breaks
  // maps.
  replacein(typesdir / "temperate.nfo", "ДЗБ=6", "ДЗБ=4294967302");
  const std::vector<typereport> reports = checkmaptypes("maps\\", {"0"});
  ASSERT_EQ(reports[0].findings.size(), 1u);
  // Compares the whole printed line, which fixes its form as file, line, key and message, each
  // followed by a colon except the last.
  EXPECT_EQ(findingline(reports[0].findings[0]),
            "maps/randomizer/temperate.nfo:6: ДЗБ: the number 4294967302 does not fit in 32 bits and is read as 6");
  EXPECT_EQ(firstbreaking(reports[0]), nullptr);
}
