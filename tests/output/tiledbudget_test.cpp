// Tiled documents cost what the map or tileset they describe needs: junk,
// nesting and a size no map has are refused before the document is parsed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/tiledread.h"
#include "output/tsxread.h"
#include "platform/errors.h"

using namespace kv;

namespace {

// Reserves the full length first, so the 300000-copy strings below are built without growing the
// buffer step by step. With n zero the result is empty.
std::string repeated(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// More values or nodes than any document of a 1 x 1 map needs.
constexpr size_t junk = 300000;

// Both heads stop just before the size, so a case can put width and height ahead of the junk,
// behind it, or nowhere. The trailing comma means another member must follow.
const std::string jsonhead = R"({"type":"map","orientation":"orthogonal","tilewidth":64,"tileheight":64,)";
const std::string tmxhead = R"(<?xml version="1.0"?><map orientation="orthogonal" tilewidth="64" tileheight="64" )";

struct hostile {
  const char* what;
  std::string document;
  std::string wanted;  // the refusal, after "Файл Tiled «m.tmj»: " or «m.tmx»
};

// No case may get as far as a side file. If a reader asked for one, this refusal's text would come
// back instead of the wanted one and the comparison would fail.
const sidefiles noside = [](const std::string&) -> std::vector<uint8_t> { throw refusal("no side files"); };

// Turns the outcome into text that can be compared: the refusal's message, or "read" when nothing
// was thrown. An exception of another type passes through and fails the test.
std::string refusalof(const std::function<void()>& read) {
  try {
    read();
  } catch (const refusal& e) {
    return e.what();
  }
  return "read";
}

TEST(TiledBudget, JsonJunkAndNestingAreRefusedBeforeTheParse) {
  // The closing "0" avoids a trailing comma, so the junk is a well-formed list of 300001 values
  // and only its length can be the reason for refusal.
  const std::string numbers = repeated("0,", junk) + "0";
  // The limit with a 1 × 1 size is 262145 values, one more than the 262144 without a size. The
  // same limit is wanted when the size follows the junk, so the size has to be found wherever it
  // stands. The last case has no closing brackets, yet its size is what must be reported: 100000 ×
  // 100000 is 10000000000 cells, far above 268435456.
  const std::vector<hostile> cases = {
      {"numbers after the size", jsonhead + R"("width":1,"height":1,"junk":[)" + numbers + "]}",
       "в документе больше 262145 значений JSON, а карте 1 × 1 столько не нужно."},
      {"numbers before the size", jsonhead + R"("junk":[)" + numbers + R"(],"width":1,"height":1})",
       "в документе больше 262145 значений JSON, а карте 1 × 1 столько не нужно."},
      {"no size at all", jsonhead + R"("junk":[)" + numbers + "]}",
       "в документе больше 262144 значений JSON, а карте без размера столько не нужно."},
      {"empty objects", jsonhead + R"("width":1,"height":1,"junk":[)" + repeated("{},", junk) + "{}]}",
       "в документе больше 262144 списков и объектов JSON, а карте столько не нужно."},
      {"empty lists in a string's company", jsonhead + R"("junk":["[[[[",)" + repeated("[],", junk) + "[]]}",
       "в документе больше 262144 списков и объектов JSON, а карте столько не нужно."},
      {"unclosed lists", repeated("[", 1 << 20), "вложенность глубже 256."},
      {"a size no map has before junk", jsonhead + R"("width":100000,"height":100000,"junk":[)" + numbers,
       "размер 100000 × 100000 недопустим: ширина и высота не меньше 1, клеток не больше 268435456."},
  };
  for (const hostile& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refusalof([&] { parsetmj(c.document, "m.tmj", std::nullopt, noside); }),
              "Файл Tiled «m.tmj»: " + c.wanted);
  }
}

TEST(TiledBudget, XmlJunkIsRefusedBeforeTheParse) {
  // Attributes count towards the same limit as elements and comments: one element with 300000 of
  // them is refused. They all share the name b, which is an XML error in itself, so the wanted
  // text also shows that the count comes before the parse.
  const std::vector<hostile> cases = {
      {"empty elements", tmxhead + R"(width="1" height="1">)" + repeated("<a/>", junk) + "</map>",
       "в документе больше 262146 узлов XML, а карте 1 × 1 столько не нужно."},
      {"comments", tmxhead + R"(width="1" height="1">)" + repeated("<!---->", junk) + "</map>",
       "в документе больше 262146 узлов XML, а карте 1 × 1 столько не нужно."},
      {"attributes", tmxhead + R"(width="1" height="1">)" + "<a " + repeated("b='' ", junk) + "/></map>",
       "в документе больше 262146 узлов XML, а карте 1 × 1 столько не нужно."},
      {"a size no map has, the document cut short", tmxhead + R"(width="100000" height="100000"><layer)",
       "размер 100000 × 100000 недопустим: ширина и высота не меньше 1, клеток не больше 268435456."},
  };
  for (const hostile& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refusalof([&] { parsetmx(c.document, "m.tmx", std::nullopt, noside); }),
              "Файл Tiled «m.tmx»: " + c.wanted);
  }
  // A tileset is bounded by the tiles it declares, for maps and make-type alike.
  const std::string tsx = R"(<tileset name="t" tilewidth="64" tileheight="64" tilecount="1" columns="1">)" +
                          repeated("<a/>", junk) + "</tileset>";
  const std::string wanted = "Файл Tiled «t.tsx»: в документе больше 262152 узлов XML, а набору из 1 тайлов столько не нужно.";
  // Both entry points get the same document and must give the same text, so neither can skip the
  // limit.
  EXPECT_EQ(refusalof([&] { parsetsx(tsx, "t.tsx"); }), wanted);
  EXPECT_EQ(refusalof([&] { parsetsxdefinition(tsx, "t.tsx"); }), wanted);
}

}  // namespace
