/*
 * Turns Tiled map and tileset documents into tiledmap and tiledtileset values, and refuses by
 * exception what the game cannot hold. A whole read goes through readtiledmap: the name's ending
 * decides on gzip and on XML or JSON, the bytes are loaded and inflated, the parser fetches an
 * external tileset through a callback, and the tileset's picture is looked at last. XML is parsed
 * only after a scan has held it to an allowance of nodes worked out from the size its root
 * declares. Since tiledfail never returns, the lines after a check may rely on what it checked.
 */
#include "output/tiledread.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "generation/buildmap.h"
#include "output/tiledcells.h"
#include "output/tiledxml.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/shown.h"

namespace kv {

namespace fs = std::filesystem;

// The first of several properties with the same name wins. The pointer leads into properties, so
// it lasts only until that vector changes or the map goes.
const std::string* tiledmap::property(const std::string& name) const {
  for (const auto& [n, v] : properties)
    if (n == name) return &v;
  return nullptr;
}

void tiledfail(const std::string& source, const std::string& what) {
  throw refusal("Файл Tiled «" + shownname(source) + "»: " + what + ".");
}

// Each side is held to maxmapcells before the two are multiplied, so huge declared sides are
// refused without forming their product.
void checktiledsize(const std::string& source, int64_t width, int64_t height) {
  if (width >= 1 && height >= 1 && width <= maxmapcells && height <= maxmapcells && width * height <= maxmapcells)
    return;
  tiledfail(source, "размер " + std::to_string(width) + " × " + std::to_string(height) +
                        " недопустим: ширина и высота не меньше 1, клеток не больше " + std::to_string(maxmapcells));
}

size_t choosetiledlayer(const std::string& source, const std::vector<std::pair<std::string, bool>>& names,
                        const std::optional<std::string>& layer) {
  std::string all;
  for (const auto& [name, tiles] : names) all += (all.empty() ? "«" : ", «") + name + "»";
  // With a name given, the first layer bearing it decides: if that one is no tile layer the map is
  // refused, even when a later namesake is one.
  if (layer) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i].first == *layer) {
        if (!names[i].second) tiledfail(source, "слой «" + *layer + "» не слой тайлов");
        return i;
      }
    tiledfail(source, "нет слоя «" + *layer + "»; слои карты: " + (all.empty() ? "нет" : all));
  }
  // A single layer that is not a tile layer falls through to the last refusal, which lists it.
  if (names.size() == 1 && names[0].second) return 0;
  if (names.empty()) tiledfail(source, "в карте нет слоя тайлов");
  tiledfail(source, "в карте слои " + all + ", а читается один слой тайлов: назовите его в --layer");
}

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// tinyxml2 gives null for an absent attribute or text, and a std::string must not be made from
// null.
std::string textof(const char* s) { return s ? s : ""; }

// The tileset's own attributes and picture, embedded or in a .tsx.
tiledtileset tilesetof(const XMLElement* e, const std::string& source) {
  tiledtileset t;
  t.name = textof(e->Attribute("name"));
  // The fallback of -1 lets a missing tilecount fail the same range check as a negative one; the
  // upper bound keeps the cast to 32 bits lossless.
  const int64_t count = tiledattribute(e, "tilecount", -1, source);
  if (count < 0 || count > 0xFFFFFFFFll) tiledfail(source, "у набора тайлов нет числа тайлов (tilecount)");
  t.tilecount = static_cast<uint32_t>(count);
  if (const XMLElement* image = e->FirstChildElement("image")) t.image = textof(image->Attribute("source"));
  if (const XMLElement* props = e->FirstChildElement("properties"))
    for (const XMLElement* p = props->FirstChildElement("property"); p; p = p->NextSiblingElement("property"))
      if (textof(p->Attribute("name")) == tiledfingerprintproperty) t.fingerprint = textof(p->Attribute("value"));
  return t;
}

}  // namespace

// A 100 × 50 map may hold 262144 + 2 * 5000 = 272144 nodes. A root that is no map, or lacks a
// usable size, gets the base alone, which leaves parsetmx to refuse it with a more exact message.
// The size is checked before the multiplication, which could otherwise overflow.
xmlallowance tmxallowance(const xmlroot& root, const std::string& source) {
  const int64_t width = root.number("width"), height = root.number("height");
  if (root.name != "map" || width < 0 || height < 0) return xmlallowance{tiledbasenodes, "документу без размера"};
  checktiledsize(source, width, height);
  return xmlallowance{tiledbasenodes + 2 * static_cast<uint64_t>(width * height),
                      "карте " + std::to_string(width) + " × " + std::to_string(height)};
}

xmlallowance tsxallowance(const xmlroot& root) {
  // A tile takes a few nodes: its element, properties, a Wang tile.
  const int64_t tiles = root.name == "tileset" ? std::clamp<int64_t>(root.number("tilecount"), 0, 1 << 20) : 0;
  // A missing or negative count was clamped to 0 and so gets the base alone; 120 tiles give 262144
  // + 960 = 263104. The upper clamp stops a huge declared count from lifting the bound.
  return {tiledbasenodes + 8 * static_cast<uint64_t>(tiles), "набору из " + std::to_string(tiles) + " тайлов"};
}

tiledtileset parsetsx(std::string_view bytes, const std::string& source) {
  XMLDocument doc;
  parsetiledxml(doc, bytes, source, tsxallowance);
  const XMLElement* set = doc.FirstChildElement("tileset");
  if (!set) tiledfail(source, "не набор тайлов Tiled (нет элемента tileset)");
  return tilesetof(set, source);
}

// Only the exact ending .tsj leads to the JSON reader; every other name, .json included, is parsed
// as XML.
tiledtileset parseexternaltileset(std::string_view bytes, const std::string& source) {
  return fs::path(source).extension() == ".tsj" ? parsetsj(bytes, source) : parsetsx(bytes, source);
}

// Joins names for messages and for the choice by ending; the check that a file stays in its folder
// is made in besidedocument, where it is opened.
std::string besidename(const fs::path& document, const std::string& relative) {
  return (document.parent_path() / fs::path(relative)).string();
}

void checkorthogonalmap(const std::string& source, const std::string& orientation, int64_t tilewidth,
                        int64_t tileheight) {
  if (orientation != "orthogonal")
    tiledfail(source, "карта «" + orientation + "», а не ортогональная (orthogonal): в игре клетки квадратные");
  if (tilewidth != 64 || tileheight != 64)
    tiledfail(source, "тайлы карты " + std::to_string(tilewidth) + " × " + std::to_string(tileheight) +
                          " точек, а в игре 64 × 64: рисуйте карту набором тайлов, который записала выгрузка "
                          "(kvrand export или generate --tmx)");
}

tiledmap parsetmx(std::string_view bytes, const std::string& source, const std::optional<std::string>& layer,
                  const sidefiles& side) {
  XMLDocument doc;
  // The declared size bounds the document before its cells are read: a cell
  // is at most a <tile> and its gid.
  parsetiledxml(doc, bytes, source, [&source](const xmlroot& root) { return tmxallowance(root, source); });
  const XMLElement* map = doc.FirstChildElement("map");
  if (!map) tiledfail(source, "не карта Tiled (нет элемента map)");
  // A missing tile size reads as 0 and is therefore refused as not 64 × 64.
  checkorthogonalmap(source, textof(map->Attribute("orientation")), tiledattribute(map, "tilewidth", 0, source),
                     tiledattribute(map, "tileheight", 0, source));
  if (tiledattribute(map, "infinite", 0, source) != 0)
    tiledfail(source, "карта бесконечная, а в игре у карты есть края");
  tiledmap m;
  const int64_t width = tiledattribute(map, "width", 0, source), height = tiledattribute(map, "height", 0, source);
  // The scan lets a map without a size through on the base allowance, so the size is checked here
  // again, before it is narrowed to 32 bits.
  checktiledsize(source, width, height);
  m.width = static_cast<int32_t>(width);
  m.height = static_cast<int32_t>(height);

  if (const XMLElement* props = map->FirstChildElement("properties"))
    for (const XMLElement* p = props->FirstChildElement("property"); p; p = p->NextSiblingElement("property")) {
      // Tiled leaves the type out for strings, so an absent type counts as string and other types
      // are skipped.
      const std::string type = textof(p->Attribute("type"));
      if (!type.empty() && type != "string") continue;
      // Tiled writes a string of several lines as the element's text instead of a value attribute.
      const char* value = p->Attribute("value");
      m.properties.emplace_back(textof(p->Attribute("name")), value ? value : textof(p->GetText()));
    }

  const XMLElement* set = map->FirstChildElement("tileset");
  if (!set) tiledfail(source, "в карте нет набора тайлов");
  if (set->NextSiblingElement("tileset")) tiledfail(source, "в карте несколько наборов тайлов, а нужен один");
  const int64_t firstgid = tiledattribute(set, "firstgid", 1, source);
  // Tiled keeps flip flags in the top four bits of a global id, so a first id has to fit in the
  // lower 28.
  if (firstgid < 1 || firstgid > 0x0FFFFFFF) tiledfail(source, "firstgid набора тайлов вне пределов");
  if (const char* external = set->Attribute("source")) {
    const std::vector<uint8_t> tsx = side(external);
    m.tileset = parseexternaltileset(std::string_view(reinterpret_cast<const char*>(tsx.data()), tsx.size()),
                                     besidename(source, external));
    m.tileset.source = external;
  } else {
    m.tileset = tilesetof(set, source);
  }
  // Set after both branches, because each replaces the whole tileset; the number belongs to the
  // map's own element, even when the tileset is external.
  m.tileset.firstgid = static_cast<uint32_t>(firstgid);

  std::vector<std::pair<std::string, bool>> names;
  std::vector<const XMLElement*> layers;
  // names and layers grow together, so the index choosetiledlayer returns fits both. A group
  // counts as one layer that holds no tiles itself; the layers inside it are not looked at.
  for (const XMLElement* e = map->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string kind = e->Name();
    if (kind != "layer" && kind != "objectgroup" && kind != "imagelayer" && kind != "group") continue;
    names.emplace_back(textof(e->Attribute("name")), kind == "layer");
    layers.push_back(e);
  }
  const XMLElement* chosen = layers[choosetiledlayer(source, names, layer)];
  // A layer without its own width or height takes the map's and passes.
  if (tiledattribute(chosen, "width", width, source) != width ||
      tiledattribute(chosen, "height", height, source) != height)
    tiledfail(source, "слой не того же размера, что карта");
  const XMLElement* data = chosen->FirstChildElement("data");
  if (!data) tiledfail(source, "в слое нет данных");
  if (data->FirstChildElement("chunk")) tiledfail(source, "данные слоя по частям (chunk), как у бесконечной карты");
  // Both layouts below feed this one grid, which is given the map's size and the tileset's range
  // of ids.
  cellgrid grid(source, m.width, m.height, m.tileset.firstgid, m.tileset.tilecount);
  if (const char* encoding = data->Attribute("encoding")) {
    const char* text = data->GetText();
    decodecells(text ? text : "", encoding, textof(data->Attribute("compression")), grid);
  } else {
    // Tiled's oldest layout: a <tile gid="..."/> for every cell.
    for (const XMLElement* t = data->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile")) {
      const int64_t gid = tiledattribute(t, "gid", 0, source);
      // Checked before the cast, which would wrap a larger number round to some other tile.
      if (gid < 0 || gid > 0xFFFFFFFFll) grid.fail("номер тайла вне пределов");
      grid.add(static_cast<uint32_t>(gid));
    }
  }
  m.tiles = grid.finish();
  return m;
}

namespace {

// A file a document names, relative to its folder: never outside it.
fs::path besidedocument(const fs::path& document, const std::string& relative) {
  const fs::path rel(relative);
  // An empty name would mean the folder itself. A root name is tested apart from is_absolute
  // because a Windows path such as C:a.png has a drive and yet is relative.
  bool climbs = relative.empty() || rel.is_absolute() || rel.has_root_name();
  // Any ".." is refused, even in a name that comes back, as a/../b.tsx does. Only the name is
  // judged here; callers follow with confinehost on the opened file.
  for (const fs::path& part : rel) climbs = climbs || part == "..";
  if (climbs)
    tiledfail(document.string(), "файл «" + relative + "» лежит не в папке " +
                                     (document.extension() == ".tsx" ? "набора тайлов" : "карты"));
  return document.parent_path() / rel;
}

// A document named without a folder has an empty parent path, which stands for the current folder.
fs::path folderof(const fs::path& document) {
  return document.parent_path().empty() ? fs::path(".") : document.parent_path();
}

// The folder part of a relative name written with "/".
std::string folderpart(const std::string& relative) {
  const size_t slash = relative.find_last_of('/');
  // The slash is kept so that a file name can be appended: "sets/ground.tsx" gives "sets/",
  // "ground.tsx" gives nothing.
  return slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
}

void checkpicture(const fs::path& map, const tiledtileset& t) {
  if (t.image.empty()) return;
  // The picture is named relative to the tileset's file, and that file relative to the map:
  // "sets/ground.tsx" with "ground.png" gives "sets/ground.png". An embedded tileset has no
  // source, so its picture's name stands as it is.
  const std::string relative = folderpart(t.source) + t.image;
  infile f(besidedocument(map, relative));
  f.confinehost(folderof(map));
  std::array<uint8_t, 8> head{};
  // A file shorter than the signature is read only as far as it goes, and checktiledpng then
  // refuses it by its size.
  const size_t n = static_cast<size_t>(std::min<uint64_t>(f.size(), head.size()));
  f.read(head.data(), n);
  checktiledpng(map, relative, head.data(), n);
}

}  // namespace

std::vector<uint8_t> readtiledside(const fs::path& document, const std::string& relative, uint64_t maxbytes) {
  infile f(besidedocument(document, relative));
  f.confinehost(folderof(document));
  f.limit(maxbytes);
  return f.readrest();
}

void checktiledpng(const fs::path& document, const std::string& relative, const uint8_t* head, size_t size) {
  static const std::array<uint8_t, 8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size is tested first, since the comparison reads eight bytes from head.
  if (size < png.size() || !std::equal(png.begin(), png.end(), head))
    tiledfail(document.string(), "картинка набора тайлов «" + relative + "» не PNG");
}

tiledending tiledendingof(const fs::path& path) {
  tiledending e;
  fs::path name = path.filename();
  // For "a.tmx.gz" the stem "a.tmx" is left, and its ending tells the kind. Endings are compared
  // by exact case.
  if (name.extension() == ".gz") {
    e.gzip = true;
    name = name.stem();
  }
  const std::string ending = name.extension().string();
  e.json = ending == ".tmj" || ending == ".json" || ending == ".tsj";
  e.map = ending == ".tmx" || ending == ".tmj" || ending == ".json";
  e.known = e.map || ending == ".tsx" || ending == ".tsj";
  return e;
}

std::vector<uint8_t> readtiledfile(const fs::path& path) {
  infile f(path);
  // The same bound holds twice: here for the bytes on disk, and below for what they inflate to,
  // since a small gzip file can expand enormously.
  f.limit(maxtiledbytes);
  std::vector<uint8_t> bytes = f.readrest();
  if (!tiledendingof(path).gzip) return bytes;
  std::vector<uint8_t> inflated;
  if (!inflategzip(bytes, maxtiledbytes, inflated))
    tiledfail(path.string(), "не файл gzip, повреждён или больше " + std::to_string(maxtiledbytes >> 20) +
                                 " МБ, когда распакован");
  return inflated;
}

tiledmap readtiledmap(const fs::path& path, const std::optional<std::string>& layer) {
  const tiledending ending = tiledendingof(path);
  if (!ending.map)
    throw refusal("Карта Tiled «" + shownname(path.string()) +
                  "» должна оканчиваться на .tmx, .tmj или .json (или на них с .gz после).");
  const std::vector<uint8_t> bytes = readtiledfile(path);
  // A view into bytes, which must therefore outlive the parse.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const sidefiles side = [&path](const std::string& relative) {
    return readtiledside(path, relative, maxsmallfile);
  };
  tiledmap m;
  try {
    m = ending.json ? parsetmj(text, path.string(), layer, side) : parsetmx(text, path.string(), layer, side);
  } catch (const std::bad_alloc&) {
    // The map is bounded by its size; what ran out is this file's reading.
    tiledfail(path.string(), "не хватило памяти на его чтение");
  }
  // Comes after the parse, which supplies the image and source names the check joins.
  checkpicture(path, m.tileset);
  return m;
}

}  // namespace kv
