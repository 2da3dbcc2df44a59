#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/parsefile.h"
#include "platform/errors.h"
#include "testsupport.h"

using namespace kv;
using kvtest::writefile;

namespace {

struct linecase {
  const char* line;
  bool skipped;
  const char* key;
  const char* value;
  int32_t number;
};

// One row per line variant: what the reader keeps of it.
const linecase linecases[] = {
    {"", true, "", "", 0},
    {"ab", true, "", "", 0},
    {"a=", true, "", "", 0},                           // two characters
    {"a=1", false, "a", "1", 1},                       // three characters
    {"   ", false, "", "", 0},                         // three spaces are an entry
    {"//a=1", true, "", "", 0},                        // comment line
    {" //a=1", false, "//a", "1", 1},                  // only the very start counts
    {"a//b=1", false, "a//b", "1", 1},                 // "//" is plain text in the key
    {" key = some value // note", false, "key", "somevalue", 0},
    {"k=5//note", false, "k", "5", 5},
    {"k=//x", false, "k", "", 0},
    {"k=1/2", false, "k", "1/2", 1},
    {"k=1/", false, "k", "1/", 1},                     // a lone "/" at the end
    {"a{=b}c=1", false, "ac", "1", 1},                 // "=" inside a comment
    {"{note}k=2", false, "k", "2", 2},
    {"k=1{x}2", false, "k", "12", 12},
    {"k=a{//}b", false, "k", "ab", 0},                 // "//" inside a comment
    {"k=1{unclosed", false, "k", "1", 1},
    {"k{unclosed=1", false, "k", "", 0},               // the comment hides the "="
    {"k{a{b}c=1", false, "kc", "1", 1},                // comments do not nest
    {"a}b=c}d", false, "a}b", "c}d", 0},
    {"a=b=c", false, "a", "b=c", 0},
    {"k==12", false, "k", "=12", 0},
    {"k=12abc", false, "k", "12abc", 12},
    {"k=-12abc", false, "k", "-12abc", 12},            // minus needs the text to end
    {"k=-12", false, "k", "-12", -12},
    {"k=$1F", false, "k", "$1F", 31},
    {"k=0x10", false, "k", "0x10", 16},
    {"k=x", false, "k", "x", 0},
    {"k=\t7", false, "k", "\t7", 0},                   // a tab is not a space
    {"noequals", false, "noequals", "", 0},
    {"k{}=", false, "k", "", 0},
};

}  // namespace

TEST(ParseLine, Table) {
  for (const linecase& c : linecases) {
    SCOPED_TRACE(std::string("line \"") + c.line + "\"");
    std::optional<parserectyp> e = parseline(c.line);
    ASSERT_EQ(!e.has_value(), c.skipped);
    if (!e) continue;
    EXPECT_EQ(e->key, c.key);
    EXPECT_EQ(e->value, c.value);
    EXPECT_EQ(e->number, c.number);
    EXPECT_EQ(e->flag, c.number == 1);
  }
}

TEST(ParseFile, LineEndsReadAlike) {
  kvtest::workfolder wf;
  // Each variant holds the same two entries; a CR never reaches key or value.
  const char* variants[] = {
      "a=1\r\nbb = 22\r\n",
      "a=1\nbb = 22\n",
      "a=1\nbb = 22",            // the last line needs no line end
      "a\r=1\r\r\nb\rb = 2\r2",  // CRs inside lines are dropped
      "a=1\r\n\r\nb=\r\nbb = 22\r\n\r",  // "b=" is two characters once its CR is gone
  };
  for (const char* v : variants) {
    SCOPED_TRACE(testing::PrintToString(std::string(v)));
    writefile("d.nfo", v);
    std::vector<parserectyp> list;
    parsefile("d.nfo", list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].key, "a");
    EXPECT_EQ(list[0].number, 1);
    EXPECT_TRUE(list[0].flag);
    EXPECT_EQ(list[1].key, "bb");
    EXPECT_EQ(list[1].value, "22");
    EXPECT_EQ(list[1].number, 22);
  }
}

TEST(ParseFile, ReplacesTheListAlsoWhenNothingIsLeft) {
  kvtest::workfolder wf;
  std::vector<parserectyp> list(3);
  for (const char* v : {"", "// only a comment\r\nab\r\n{}\r\n\r\n", "x\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(v)));
    list.resize(3);
    writefile("d.nfo", v);
    parsefile("d.nfo", list);
    EXPECT_TRUE(list.empty());
  }
}

TEST(ParseFile, Windows1251KeysAndValuesUnconverted) {
  kvtest::workfolder wf;
  writefile("d.nfo", kvtest::cp("{Описание} Имя = Лесной остров // заметка\r\nНЗБ=12{начало}\r\n"));
  std::vector<parserectyp> list;
  parsefile("D.NFO", list);  // found with the letter case ignored
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].key, w1251("Имя"));
  EXPECT_EQ(list[0].value, w1251("Леснойостров"));
  EXPECT_EQ(list[1].key, w1251("НЗБ"));
  EXPECT_EQ(list[1].number, 12);
}

TEST(ParseFile, MissingFileOrFolder) {
  kvtest::workfolder wf;
  writefile("maps/keep.txt", "");
  std::vector<parserectyp> list(2);
  try {
    parsefile("maps\\none.nfo", list);
    FAIL() << "no error";
  } catch (const ioerror& e) {
    EXPECT_STREQ(e.what(), "File not found");
    EXPECT_NE(e.path().find("none.nfo"), std::string::npos);
  }
  EXPECT_TRUE(list.empty());
  try {
    parsefile("nowhere\\none.nfo", list);
    FAIL() << "no error";
  } catch (const ioerror& e) {
    EXPECT_STREQ(e.what(), "Invalid filename");
  }
}
