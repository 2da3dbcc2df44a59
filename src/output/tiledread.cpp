#include "output/tiledread.h"

#include <tinyxml2.h>

#include <array>
#include <cstring>

#include "generation/buildmap.h"
#include "output/tiledcells.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/shown.h"

namespace kv {

namespace fs = std::filesystem;

const std::string* tiledmap::property(const std::string& name) const {
  for (const auto& [n, v] : properties)
    if (n == name) return &v;
  return nullptr;
}

void tiledfail(const std::string& source, const std::string& what) {
  throw refusal("Файл Tiled «" + shownname(source) + "»: " + what + ".");
}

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
  if (layer) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i].first == *layer) {
        if (!names[i].second) tiledfail(source, "слой «" + *layer + "» не слой тайлов");
        return i;
      }
    tiledfail(source, "нет слоя «" + *layer + "»; слои карты: " + (all.empty() ? "нет" : all));
  }
  if (names.size() == 1 && names[0].second) return 0;
  if (names.empty()) tiledfail(source, "в карте нет слоя тайлов");
  tiledfail(source, "в карте слои " + all + ", а читается один слой тайлов: назовите его в --layer");
}

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

void parsexml(XMLDocument& doc, std::string_view bytes, const std::string& source) {
  if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS)
    tiledfail(source, std::string("не читается как XML (") + doc.ErrorStr() + ")");
}

int64_t number(const XMLElement* e, const char* name, int64_t fallback, const std::string& source) {
  const char* v = e->Attribute(name);
  if (!v) return fallback;
  int64_t n = 0;
  if (e->QueryInt64Attribute(name, &n) != tinyxml2::XML_SUCCESS)
    tiledfail(source, std::string("атрибут ") + name + "=\"" + v + "\" не число");
  return n;
}

std::string textof(const char* s) { return s ? s : ""; }

// The tileset's own attributes and picture, embedded or in a .tsx.
tiledtileset tilesetof(const XMLElement* e, const std::string& source) {
  tiledtileset t;
  t.name = textof(e->Attribute("name"));
  const int64_t count = number(e, "tilecount", -1, source);
  if (count < 0 || count > 0xFFFFFFFFll) tiledfail(source, "у набора тайлов нет числа тайлов (tilecount)");
  t.tilecount = static_cast<uint32_t>(count);
  if (const XMLElement* image = e->FirstChildElement("image")) t.image = textof(image->Attribute("source"));
  return t;
}

}  // namespace

tiledtileset parsetsx(std::string_view bytes, const std::string& source) {
  XMLDocument doc;
  parsexml(doc, bytes, source);
  const XMLElement* set = doc.FirstChildElement("tileset");
  if (!set) tiledfail(source, "не набор тайлов Tiled (нет элемента tileset)");
  return tilesetof(set, source);
}

tiledmap parsetmx(std::string_view bytes, const std::string& source, const std::optional<std::string>& layer,
                  const sidefiles& side) {
  XMLDocument doc;
  parsexml(doc, bytes, source);
  const XMLElement* map = doc.FirstChildElement("map");
  if (!map) tiledfail(source, "не карта Tiled (нет элемента map)");
  if (textof(map->Attribute("orientation")) != "orthogonal")
    tiledfail(source, "карта не ортогональная, а в игре клетки квадратные");
  if (number(map, "tilewidth", 0, source) != 64 || number(map, "tileheight", 0, source) != 64)
    tiledfail(source, "тайлы карты не 64 × 64 точки, как в игре");
  if (number(map, "infinite", 0, source) != 0) tiledfail(source, "карта бесконечная, а в игре у карты есть края");
  tiledmap m;
  const int64_t width = number(map, "width", 0, source), height = number(map, "height", 0, source);
  checktiledsize(source, width, height);
  m.width = static_cast<int32_t>(width);
  m.height = static_cast<int32_t>(height);

  if (const XMLElement* props = map->FirstChildElement("properties"))
    for (const XMLElement* p = props->FirstChildElement("property"); p; p = p->NextSiblingElement("property")) {
      const std::string type = textof(p->Attribute("type"));
      if (!type.empty() && type != "string") continue;
      const char* value = p->Attribute("value");
      m.properties.emplace_back(textof(p->Attribute("name")), value ? value : textof(p->GetText()));
    }

  const XMLElement* set = map->FirstChildElement("tileset");
  if (!set) tiledfail(source, "в карте нет набора тайлов");
  if (set->NextSiblingElement("tileset")) tiledfail(source, "в карте несколько наборов тайлов, а нужен один");
  const int64_t firstgid = number(set, "firstgid", 1, source);
  if (firstgid < 1 || firstgid > 0x0FFFFFFF) tiledfail(source, "firstgid набора тайлов вне пределов");
  if (const char* external = set->Attribute("source")) {
    const std::vector<uint8_t> tsx = side(external);
    m.tileset = parsetsx(std::string_view(reinterpret_cast<const char*>(tsx.data()), tsx.size()), external);
    m.tileset.source = external;
  } else {
    m.tileset = tilesetof(set, source);
  }
  m.tileset.firstgid = static_cast<uint32_t>(firstgid);

  std::vector<std::pair<std::string, bool>> names;
  std::vector<const XMLElement*> layers;
  for (const XMLElement* e = map->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string kind = e->Name();
    if (kind != "layer" && kind != "objectgroup" && kind != "imagelayer" && kind != "group") continue;
    names.emplace_back(textof(e->Attribute("name")), kind == "layer");
    layers.push_back(e);
  }
  const XMLElement* chosen = layers[choosetiledlayer(source, names, layer)];
  if (number(chosen, "width", width, source) != width || number(chosen, "height", height, source) != height)
    tiledfail(source, "слой не того же размера, что карта");
  const XMLElement* data = chosen->FirstChildElement("data");
  if (!data) tiledfail(source, "в слое нет данных");
  if (data->FirstChildElement("chunk")) tiledfail(source, "данные слоя по частям (chunk), как у бесконечной карты");
  cellgrid grid(source, m.width, m.height, m.tileset.firstgid, m.tileset.tilecount);
  if (const char* encoding = data->Attribute("encoding")) {
    const char* text = data->GetText();
    decodecells(text ? text : "", encoding, textof(data->Attribute("compression")), grid);
  } else {
    // Tiled's oldest layout: a <tile gid="..."/> for every cell.
    for (const XMLElement* t = data->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile")) {
      const int64_t gid = number(t, "gid", 0, source);
      if (gid < 0 || gid > 0xFFFFFFFFll) grid.fail("номер тайла вне пределов");
      grid.add(static_cast<uint32_t>(gid));
    }
  }
  m.tiles = grid.finish();
  return m;
}

namespace {

// A file the map names, relative to its folder: never outside it.
fs::path besidemap(const fs::path& map, const std::string& relative) {
  const fs::path rel(relative);
  bool climbs = relative.empty() || rel.is_absolute() || rel.has_root_name();
  for (const fs::path& part : rel) climbs = climbs || part == "..";
  if (climbs) tiledfail(map.string(), "файл «" + relative + "» лежит не в папке карты");
  return map.parent_path() / rel;
}

fs::path folderof(const fs::path& map) { return map.parent_path().empty() ? fs::path(".") : map.parent_path(); }

std::vector<uint8_t> readbeside(const fs::path& map, const std::string& relative, uint64_t maxbytes) {
  infile f(besidemap(map, relative));
  f.confinehost(folderof(map));
  f.limit(maxbytes);
  return f.readrest();
}

// The folder part of a relative name written with "/".
std::string folderpart(const std::string& relative) {
  const size_t slash = relative.find_last_of('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
}

void checkpicture(const fs::path& map, const tiledtileset& t) {
  if (t.image.empty()) return;
  const std::string relative = folderpart(t.source) + t.image;
  infile f(besidemap(map, relative));
  f.confinehost(folderof(map));
  static const std::array<uint8_t, 8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::array<uint8_t, 8> head{};
  if (f.size() < head.size()) tiledfail(map.string(), "картинка набора тайлов «" + relative + "» не PNG");
  f.read(head.data(), head.size());
  if (head != png) tiledfail(map.string(), "картинка набора тайлов «" + relative + "» не PNG");
}

}  // namespace

tiledmap readtiledmap(const fs::path& path, const std::optional<std::string>& layer) {
  const std::string ending = path.extension().string();
  if (ending != ".tmx" && ending != ".tmj")
    throw refusal("Карта Tiled «" + shownname(path.string()) + "» должна оканчиваться на .tmx или .tmj.");
  infile f(path);
  f.limit(maxtiledbytes);
  const std::vector<uint8_t> bytes = f.readrest();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const sidefiles side = [&path](const std::string& relative) {
    return readbeside(path, relative, maxsmallfile);
  };
  tiledmap m = ending == ".tmx" ? parsetmx(text, path.string(), layer, side) : parsetmj(text, path.string(), layer, side);
  checkpicture(path, m.tileset);
  return m;
}

}  // namespace kv
