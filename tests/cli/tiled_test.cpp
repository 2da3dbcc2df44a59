// The Tiled side of kvrand: the terrain in the exported tileset.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>
#include <zlib.h>

#include "authoring/coastmodel.h"
#include "catalogue/maptypes.h"
#include "clirun.h"
#include "generation/genstate.h"
#include "output/tiledcells.h"
#include "testsupport.h"

namespace fs = std::filesystem;
using kvtest::kvrand;
using kvtest::slurp;

namespace {

// A folder with the bundled map types in its maps folder.
void bundledworkspace() {
  fs::copy(fs::path(KV_SOURCE_DIR) / "data" / "maps", "maps", fs::copy_options::recursive);
  fs::create_directories("temp");
}

// The bundled map types, as kvrand loads them from the maps folder there.
std::vector<kv::mapsdbtyp> bundledtypes() {
  bundledworkspace();
  kv::genstate g;
  kv::setdefaults(g);
  kv::loadmaptypes(g.mapsdir, g.maptypes);
  return g.maptypes;
}

// Tiled's corner Wang id of a pattern of land corners, written out by hand:
// top right, bottom right, bottom left, top left at the odd places; 1 land.
std::string expectedwangid(int corners) {
  const int tr = corners & kv::cornerupright ? 1 : 2, br = corners & kv::cornerdownright ? 1 : 2,
            bl = corners & kv::cornerdownleft ? 1 : 2, tl = corners & kv::cornerupleft ? 1 : 2;
  return "0," + std::to_string(tr) + ",0," + std::to_string(br) + ",0," + std::to_string(bl) + ",0," +
         std::to_string(tl);
}

// Every tile of the bundled types whose corners the sheet's layout fixes:
// plain water, plain land, and the 14 coast tiles in corner-pattern order
// from the tile drawn for a lone land neighbour at the upper left.
std::map<int, std::string> expectedcorners(const kv::mapsdbtyp& t) {
  std::map<int, std::string> want;
  for (int i = 0; i < t.waterrange; ++i) want[t.waterfirst + i] = expectedwangid(0);
  for (int i = 0; i < t.landrange; ++i) want[t.landfirst + i] = expectedwangid(kv::allcorners);
  int coastfirst = -1;
  for (int k = 0; k < t.shorerulecount; ++k)
    if (t.shoremask[k] == 1) coastfirst = t.shoretile[k];
  EXPECT_GE(coastfirst, 0);
  const std::vector<int> patterns = kv::coastpatterns();
  for (size_t k = 0; k < patterns.size(); ++k) want[coastfirst + static_cast<int>(k)] = expectedwangid(patterns[k]);
  return want;
}

TEST(tiled, ExportedTilesetHoldsTheCornerWangSetAndPassability) {
  kvtest::workfolder wf;
  const std::vector<kv::mapsdbtyp> types = bundledtypes();
  ASSERT_EQ(types.size(), 2u);
  for (size_t type = 0; type < types.size(); ++type) {
    SCOPED_TRACE(type);
    const kv::mapsdbtyp& t = types[type];
    ASSERT_EQ(kvrand({"generate", "--type", std::to_string(type), "--width", "12", "--height", "9", "--tmx",
                      "m.tmx", "--force"})
                  .status, 0);
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile("m.tsx"), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
    const tinyxml2::XMLElement* set = doc.FirstChildElement("tileset");
    ASSERT_NE(set, nullptr);

    const tinyxml2::XMLElement* wangsets = set->FirstChildElement("wangsets");
    ASSERT_NE(wangsets, nullptr);
    const tinyxml2::XMLElement* wangset = wangsets->FirstChildElement("wangset");
    ASSERT_NE(wangset, nullptr);
    EXPECT_STREQ(wangset->Attribute("type"), "corner");
    std::vector<std::string> colours;
    for (auto* c = wangset->FirstChildElement("wangcolor"); c; c = c->NextSiblingElement("wangcolor"))
      colours.push_back(c->Attribute("name"));
    EXPECT_EQ(colours, (std::vector<std::string>{"Land", "Water"}));
    std::map<int, std::string> got;
    for (auto* w = wangset->FirstChildElement("wangtile"); w; w = w->NextSiblingElement("wangtile"))
      got[w->IntAttribute("tileid", -1)] = w->Attribute("wangid");
    // Exactly these: obstacles and unused tiles stay plain tiles.
    EXPECT_EQ(got, expectedcorners(t));

    const std::string pass = slurp(fs::path("maps") / (type == 0 ? "temperate" : "winter") / "pass.dat");
    std::map<int, bool> passable;
    for (auto* tile = set->FirstChildElement("tile"); tile; tile = tile->NextSiblingElement("tile")) {
      const tinyxml2::XMLElement* properties = tile->FirstChildElement("properties");
      ASSERT_NE(properties, nullptr);
      const tinyxml2::XMLElement* p = properties->FirstChildElement("property");
      ASSERT_NE(p, nullptr);
      ASSERT_STREQ(p->Attribute("name"), "passable");
      ASSERT_STREQ(p->Attribute("type"), "bool");
      passable[tile->IntAttribute("id", -1)] = p->BoolAttribute("value");
    }
    ASSERT_EQ(passable.size(), static_cast<size_t>(t.tilecount));
    for (int i = 0; i < t.tilecount; ++i) EXPECT_EQ(passable[i], pass[static_cast<size_t>(i)] != 0) << i;
  }
}

// Where a type's rules draw one tile for masks of different corner patterns,
// or for other classes, the tile's corners are not known: it is left out.
TEST(tiled, TilesWithoutOneCornerPatternAreLeftOut) {
  kvtest::workfolder wf;
  bundledworkspace();
  // The first coast rule of the temperate type draws its tile for the
  // straight top beach as well, and a rule for land cells draws another.
  const fs::path shore = "maps/randomizer/temperate.shore";
  std::string rules = slurp(shore);
  rules += "3-2:6;12\r\n2-1:1;13\r\n";
  kvtest::writefile(shore, rules);
  ASSERT_EQ(kvrand({"generate", "--width", "12", "--height", "9", "--tmx", "m.tmx"}).status, 0);
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.LoadFile("m.tsx"), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* wangsets = doc.FirstChildElement("tileset")->FirstChildElement("wangsets");
  ASSERT_NE(wangsets, nullptr);
  std::map<int, std::string> got;
  for (auto* w = wangsets->FirstChildElement("wangset")->FirstChildElement("wangtile"); w;
       w = w->NextSiblingElement("wangtile"))
    got[w->IntAttribute("tileid", -1)] = w->Attribute("wangid");
  EXPECT_EQ(got.count(12), 0u);
  EXPECT_EQ(got.count(13), 0u);
  EXPECT_EQ(got.at(14), expectedwangid(kv::cornerupleft | kv::cornerupright));
  EXPECT_EQ(got.at(0), expectedwangid(0));
}

}  // namespace

namespace {

// The files a save of the map "a" writes in each mode.
const std::vector<std::pair<std::string, std::vector<std::string>>> savedfiles = {
    {"compact", {"maps/a.kvmap"}},
    {"full", {"maps/a.kvmap"}},
    {"open", {"maps/a.cfg", "maps/a.dat", "maps/a-minimap.bmp"}},
    {"classic", {"maps/a.wrl"}},
};

// The saved files' bytes, by name; the files are removed, so the next save
// starts from nothing.
std::map<std::string, std::string> takesaved(const std::vector<std::string>& files) {
  std::map<std::string, std::string> out;
  for (const std::string& f : files) {
    if (!fs::exists(f)) continue;
    out[f] = slurp(f);
    fs::remove(f);
  }
  return out;
}

TEST(tiled, ImportSavesTheBytesGenerateSavesInEveryMode) {
  kvtest::workfolder wf;
  bundledworkspace();
  for (const auto& [mode, files] : savedfiles) {
    for (const std::string type : {"0", "1"}) {
      SCOPED_TRACE(mode + " type " + type);
      const kvtest::runresult made = kvrand({"generate", "--type", type, "--width", "30", "--height", "20",
                                             "--islands", "6", "--objects", "40", "--seed", "5", "--save", mode,
                                             "--name", "a", "--yes", "--tmx", "m.tmx"});
      ASSERT_EQ(made.status, 0) << made.err;
      const std::map<std::string, std::string> want = takesaved(files);
      ASSERT_EQ(want.size(), files.size());
      const kvtest::runresult back = kvrand({"import", "m.tmx", "--name", "a", "--save", mode, "--yes"});
      ASSERT_EQ(back.status, 0) << back.err;
      EXPECT_EQ(takesaved(files), want);
    }
  }
}

// The layer's CSV of an exported map as global tile ids.
std::vector<uint32_t> csvcells(const std::string& tmx) {
  const size_t from = tmx.find("<data encoding=\"csv\">") + 21, to = tmx.find("</data>");
  std::vector<uint32_t> cells;
  std::string number;
  for (char c : tmx.substr(from, to - from)) {
    if (c >= '0' && c <= '9') {
      number += c;
    } else if (!number.empty()) {
      cells.push_back(static_cast<uint32_t>(std::stoul(number)));
      number.clear();
    }
  }
  if (!number.empty()) cells.push_back(static_cast<uint32_t>(std::stoul(number)));
  return cells;
}

// The map with its layer's CSV replaced by data (the whole <data> element).
std::string withdata(const std::string& tmx, const std::string& data) {
  const size_t from = tmx.find("  <data encoding=\"csv\">"), to = tmx.find("</data>") + 7;
  return tmx.substr(0, from) + data + tmx.substr(to);
}

std::string csvdata(const std::vector<uint32_t>& cells) {
  std::string out = "  <data encoding=\"csv\">\n";
  for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + std::to_string(cells[i]);
  return out + "\n</data>";
}

// Little-endian ids, compressed as Tiled writes them (windowbits 15 zlib, 31 gzip).
std::string base64data(const std::vector<uint32_t>& cells, const std::string& compression,
                       size_t repeat = 1) {
  std::vector<uint8_t> raw;
  for (size_t r = 0; r < repeat; ++r)
    for (uint32_t c : cells)
      for (int k = 0; k < 4; ++k) raw.push_back(static_cast<uint8_t>(c >> (8 * k)));
  std::vector<uint8_t> packed = raw;
  if (!compression.empty()) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, compression == "gzip" ? 31 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    packed.assign(deflateBound(&z, static_cast<uLong>(raw.size())), 0);
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(z.total_out);
    deflateEnd(&z);
  }
  return "  <data encoding=\"base64\"" +
         (compression.empty() ? std::string() : " compression=\"" + compression + "\"") + ">" +
         kv::tobase64(packed) + "</data>";
}

std::string gzipped(const std::string& text) {
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(text.size())) + 64);
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  deflateEnd(&z);
  return std::string(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(z.total_out));
}

// The value of the property name of the element e of an XML document.
std::string propertyof(const std::string& xml, const char* element, const std::string& name) {
  tinyxml2::XMLDocument doc;
  EXPECT_EQ(doc.Parse(xml.data(), xml.size()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* e = doc.FirstChildElement(element);
  const tinyxml2::XMLElement* props = e ? e->FirstChildElement("properties") : nullptr;
  for (const tinyxml2::XMLElement* p = props ? props->FirstChildElement("property") : nullptr; p;
       p = p->NextSiblingElement("property"))
    if (p->Attribute("name") == name) return p->Attribute("value");
  return {};
}

// An exported map written out by hand as Tiled's JSON, naming the tileset
// tileset; and its tileset as Tiled's JSON.
std::string jsonmap(const std::string& tmx, const std::vector<uint32_t>& cells, int width, int height,
                    const std::string& tileset) {
  std::string data;
  for (uint32_t c : cells) data += (data.empty() ? "" : ",") + std::to_string(c);
  return "{\"type\":\"map\",\"orientation\":\"orthogonal\",\"width\":" + std::to_string(width) +
         ",\"height\":" + std::to_string(height) + ",\"tilewidth\":64,\"tileheight\":64,\"infinite\":false,"
         "\"properties\":[{\"name\":\"kvrand-cells\",\"type\":\"string\",\"value\":\"" +
         propertyof(tmx, "map", "kvrand-cells") + "\"},{\"name\":\"kvrand-type\",\"type\":\"string\",\"value\":\"" +
         propertyof(tmx, "map", "kvrand-type") + "\"}],\"tilesets\":[{\"firstgid\":1,\"source\":\"" + tileset +
         "\"}],\"layers\":[{\"type\":\"tilelayer\",\"name\":\"tiles\",\"width\":" + std::to_string(width) +
         ",\"height\":" + std::to_string(height) + ",\"data\":[" + data + "]}]}";
}

std::string jsontileset(const std::string& tsx) {
  tinyxml2::XMLDocument doc;
  EXPECT_EQ(doc.Parse(tsx.data(), tsx.size()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* set = doc.FirstChildElement("tileset");
  return std::string("{\"type\":\"tileset\",\"name\":\"") + set->Attribute("name") +
         "\",\"tilewidth\":64,\"tileheight\":64,\"columns\":10,\"tilecount\":" + set->Attribute("tilecount") +
         ",\"image\":\"" + set->FirstChildElement("image")->Attribute("source") +
         "\",\"properties\":[{\"name\":\"kvrand-sheet\",\"type\":\"string\",\"value\":\"" +
         propertyof(tsx, "tileset", "kvrand-sheet") + "\"}]}";
}

// A map as Tiled writes it in each layer format, and as Tiled itself saves
// it again (XML in that format, JSON with the tileset beside it or embedded):
// every one imports to the bytes the generator saved.
TEST(tiled, EveryLayerFormatAndTiledsOwnSavesImportToTheSameBytes) {
  kvtest::workfolder wf;
  bundledworkspace();
  ASSERT_EQ(kvrand({"generate", "--width", "24", "--height", "17", "--seed", "9", "--save", "compact", "--name",
                    "a", "--tmx", "m.tmx"})
                .status, 0);
  const std::map<std::string, std::string> want = takesaved({"maps/a.kvmap"});
  const std::string tmx = slurp("m.tmx");
  const std::vector<uint32_t> cells = csvcells(tmx);
  ASSERT_EQ(cells.size(), 24u * 17u);
  std::vector<std::string> maps;
  for (const std::string compression : {"", "zlib", "gzip"}) {
    const std::string name = "m-base64" + compression + ".tmx";
    kvtest::writefile(name, withdata(tmx, base64data(cells, compression)));
    maps.push_back(name);
  }
  // Compressed with gzip as a whole; in JSON with the tileset in JSON beside it, as .json and as .tmj.gz.
  kvtest::writefile("m.tmx.gz", gzipped(tmx));
  kvtest::writefile("m.tsj", jsontileset(slurp("m.tsx")));
  kvtest::writefile("h.json", jsonmap(tmx, cells, 24, 17, "m.tsj"));
  kvtest::writefile("h.tmj.gz", gzipped(slurp("h.json")));
  maps.insert(maps.end(), {"m.tmx.gz", "h.json", "h.tmj.gz"});
  const bool tiled = kvtest::onpath("tiled");
  if (tiled) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_EQ(kvtest::runprogram({"tiled", "--export-map", "m-base64zlib.tmx", "t-zlib.tmx"}), 0);
    // Tiled wrote the layer in the format it read.
    EXPECT_NE(slurp("t-zlib.tmx").find("compression=\"zlib\""), std::string::npos);
    ASSERT_EQ(kvtest::runprogram({"tiled", "--export-map", "m-base64gzip.tmx", "t-gzip.tmx"}), 0);
    ASSERT_EQ(kvtest::runprogram({"tiled", "--export-map", "m.tmx", "t.tmj"}), 0);
    ASSERT_EQ(kvtest::runprogram({"tiled", "--export-map", "--embed-tilesets", "m-base64zlib.tmx", "e.tmj"}), 0);
    EXPECT_NE(slurp("e.tmj").find("\"tilecount\""), std::string::npos);
    maps.insert(maps.end(), {"t-zlib.tmx", "t-gzip.tmx", "t.tmj", "e.tmj"});
  }
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    const kvtest::runresult r = kvrand({"import", map, "--name", "a", "--save", "compact"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote\tmaps/a.kvmap\n");
    EXPECT_EQ(takesaved({"maps/a.kvmap"}), want);
  }
  if (!tiled) GTEST_SKIP() << "tiled (Debian package tiled) is not installed: Tiled's own saves were not tried";
}

// The tileset an export writes carries the fingerprint of its type's tiles:
// a map drawn with another tileset, or one written before the type was made
// anew, is refused saying what to do; --force takes it as it is. A map an
// export wrote before tilesets had the fingerprint still imports, with a
// warning; a map drawn from scratch with such a tileset is refused.
TEST(tiled, ImportKnowsTheTilesetWrittenForItsType) {
  kvtest::workfolder wf;
  bundledworkspace();
  ASSERT_EQ(kvrand({"generate", "--width", "12", "--height", "9", "--seed", "4", "--save", "compact", "--name", "a",
                    "--tmx", "m.tmx"})
                .status, 0);
  const std::map<std::string, std::string> want = takesaved({"maps/a.kvmap"});
  const std::string tsx = slurp("m.tsx");
  const std::string fingerprint = propertyof(tsx, "tileset", "kvrand-sheet");
  ASSERT_FALSE(fingerprint.empty()) << tsx;
  std::string without = tsx;
  without.erase(without.find(" <properties>"), without.find("</properties>\n") + 14 - without.find(" <properties>"));
  std::string stale = tsx;
  stale.replace(stale.find(fingerprint), fingerprint.size(), fingerprint.substr(0, fingerprint.size() - 1) + "0");
  const std::string exported = slurp("m.tmx");
  std::string drawn = exported;  // no cells recorded: drawn in Tiled from nothing
  const size_t cells = drawn.find("  <property name=\"kvrand-cells\"");
  ASSERT_NE(cells, std::string::npos) << drawn;
  drawn.erase(cells, drawn.find('\n', cells) + 1 - cells);
  {
    SCOPED_TRACE("an export of an earlier version");
    kvtest::writefile("m.tsx", without);
    const kvtest::runresult r = kvrand({"import", "m.tmx", "--name", "a", "--save", "compact"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("выгрузка прежней версии"), std::string::npos) << r.err;
    EXPECT_EQ(takesaved({"maps/a.kvmap"}), want);
  }
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {without, drawn, "нет свойства kvrand-sheet"},
      {stale, exported, "тип с тех пор переделан"},
  };
  for (const auto& [set, map, says] : cases) {
    SCOPED_TRACE(says);
    if (set == stale && fingerprint.back() == '0') continue;
    kvtest::writefile("m.tsx", set);
    kvtest::writefile("m.tmx", map);
    kvtest::runresult r = kvrand({"import", "m.tmx", "--name", "a", "--save", "compact"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("«m.tsx»"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kvrand export или generate --tmx"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("maps/a.kvmap"));
    r = kvrand({"import", "m.tmx", "--name", "a", "--save", "compact", "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without the recorded cells the colours come from the tiles alone.
    if (map == exported)
      EXPECT_EQ(takesaved({"maps/a.kvmap"}), want);
    else
      fs::remove("maps/a.kvmap");
  }
  // Another type's own export: its tileset fingerprints another type's tiles.
  kvtest::writefile("m.tsx", tsx);
  kvtest::writefile("m.tmx", exported);
  ASSERT_EQ(kvrand({"generate", "--type", "1", "--width", "12", "--height", "9", "--seed", "4", "--tmx", "o.tmx"})
                .status, 0);
  std::string other = slurp("m.tmx");
  other.replace(other.find("source=\"m.tsx\""), 14, "source=\"o.tsx\"");
  kvtest::writefile("m.tmx", other);
  const kvtest::runresult r = kvrand({"import", "m.tmx", "--name", "a", "--save", "compact"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("«o.tsx» записан для других тайлов"), std::string::npos) << r.err;
}

// The minimap colours of a saved open-mode map, row 0 first.
std::vector<uint8_t> minimapcolours(const std::string& bmp, int width, int height) {
  const uint32_t offset = kvtest::u32at(kvtest::bytes(bmp), 10);
  const int stride = (width + 3) & ~3;
  std::vector<uint8_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.push_back(static_cast<uint8_t>(bmp[offset + static_cast<size_t>((height - 1 - y) * stride + x)]));
  return out;
}

// Land drawn into open water in Tiled comes back as that tile with a land
// colour on the minimap; every other cell keeps the colour it had.
TEST(tiled, AnEditedCellComesBackWithAColourOfItsNewClass) {
  kvtest::workfolder wf;
  const std::vector<kv::mapsdbtyp> types = bundledtypes();
  const kv::mapsdbtyp& t = types.at(0);
  constexpr int w = 30, h = 20;
  ASSERT_EQ(kvrand({"generate", "--width", "30", "--height", "20", "--islands", "2", "--seed", "3", "--save",
                    "open", "--name", "a", "--tmx", "m.tmx"})
                .status, 0);
  const std::vector<uint8_t> before = minimapcolours(slurp("maps/a-minimap.bmp"), w, h);
  takesaved({"maps/a.cfg", "maps/a.dat", "maps/a-minimap.bmp"});
  std::vector<uint32_t> cells = csvcells(slurp("m.tmx"));
  // Cells of open water whose whole neighbourhood is open water too, and whose
  // colour is not a land colour already.
  auto water = [&](int x, int y) {
    const uint32_t tile = cells[static_cast<size_t>(y * w + x)] - 1;
    return tile >= static_cast<uint32_t>(t.waterfirst) && tile < static_cast<uint32_t>(t.waterfirst + t.waterrange);
  };
  std::vector<int> edited;
  for (int y = 1; y + 1 < h && edited.size() < 12; ++y)
    for (int x = 1; x + 1 < w && edited.size() < 12; ++x) {
      bool open = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) open = open && water(x + dx, y + dy);
      if (open && x % 3 == 0 && y % 3 == 0) edited.push_back(y * w + x);
    }
  ASSERT_GE(edited.size(), 4u);
  for (int i : edited) cells[static_cast<size_t>(i)] = static_cast<uint32_t>(t.landfirst) + 1;
  kvtest::writefile("m.tmx", withdata(slurp("m.tmx"), csvdata(cells)));

  const kvtest::runresult r = kvrand({"import", "m.tmx", "--name", "a", "--save", "open"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> after = minimapcolours(slurp("maps/a-minimap.bmp"), w, h);
  const std::vector<uint8_t> dat = kvtest::readfile("maps/a.dat");
  for (int i = 0; i < w * h; ++i) {
    const bool changed = std::find(edited.begin(), edited.end(), i) != edited.end();
    if (changed) {
      EXPECT_TRUE(after[static_cast<size_t>(i)] == t.minicolors[2] || after[static_cast<size_t>(i)] == t.minicolors[3])
          << "cell " << i << " colour " << int(after[static_cast<size_t>(i)]);
    } else {
      EXPECT_EQ(after[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << "cell " << i;
    }
  }
  // The water colours differ from the land ones, so the edit shows.
  EXPECT_NE(t.minicolors[0], t.minicolors[2]);
}

// Bad maps are refused naming the file (and the cell where one is at fault),
// and nothing is written.
TEST(tiled, BadMapsAreRefusedAndNothingIsWritten) {
  kvtest::workfolder wf;
  bundledworkspace();
  ASSERT_EQ(kvrand({"generate", "--width", "10", "--height", "10", "--seed", "1", "--tmx", "m.tmx"}).status, 0);
  const std::string tmx = slurp("m.tmx");
  std::vector<uint32_t> cells = csvcells(tmx);
  auto withcell = [&](size_t i, uint32_t gid) {
    std::vector<uint32_t> c = cells;
    c[i] = gid;
    return withdata(tmx, csvdata(c));
  };
  std::string huge = tmx;
  huge.replace(huge.find("width=\"10\" height=\"10\" tilewidth"), 23, "width=\"100000\" height=\"10000\"");
  std::string outside = tmx;
  outside.replace(outside.find("source=\"m.tsx\""), 14, "source=\"../m.tsx\"");
  struct badcase {
    const char* what;
    std::string map;     // m.tmx's new text
    std::string tiles;   // m-tiles.png's new bytes, when not empty
    std::string wanted;  // in the message
  };
  const std::vector<badcase> cases = {
      {"truncated XML", tmx.substr(0, tmx.size() / 2), "", "XML"},
      {"a 10^9-cell layer in a small file", huge, "", "100000 × 10000"},
      {"a zlib bomb", withdata(tmx, base64data(cells, "zlib", 100000)), "", "больше клеток"},
      {"a gid beyond the tileset", withcell(23, 61), "", "(3, 2)"},
      {"a flipped tile", withcell(5, cells[5] | 0x80000000u), "", "(5, 0)"},
      {"an empty cell", withcell(99, 0), "", "(9, 9)"},
      {"a tileset outside the folder", outside, "", "../m.tsx"},
      {"a picture that is not a PNG", tmx, "GIF89a not a png", "m-tiles.png"},
      {"too few cells", withdata(tmx, csvdata(std::vector<uint32_t>(cells.begin(), cells.end() - 1))), "", "99"},
  };
  const std::string png = slurp("m-tiles.png");
  // Start-up removes a preview left behind; the maps are what must stay as they are.
  fs::remove("maps/randomizer/tmpminimap.bmp");
  const std::vector<std::string> untouched = kvtest::mapsfolder();
  for (const badcase& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::writefile("m.tmx", c.map);
    kvtest::writefile("m-tiles.png", c.tiles.empty() ? png : c.tiles);
    const kvtest::runresult r = kvrand({"import", "m.tmx", "--name", "a", "--save", "compact"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("m.tmx"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.wanted), std::string::npos) << r.err;
    EXPECT_EQ(kvtest::mapsfolder(), untouched);
  }
}

}  // namespace
