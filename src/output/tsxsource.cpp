/*
 * Turns a path into one parsed tileset. The file's ending decides between a tileset document,
 * which is parsed at once, and a map, whose tilesets are first listed by name and place. One of
 * the list is then chosen, and only that one is read in full: an embedded set from its node in the
 * parsed map, an external one from its own file. The document returned with the definition is the
 * one the set stands in, because the picture's path is relative to it.
 */
#include "output/tsxsource.h"

#include <new>

#include "output/tiledjsonset.h"
#include "output/tiledxml.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/shown.h"

namespace kv {

namespace {

namespace fs = std::filesystem;
using tinyxml2::XMLElement;

// A tileset of a map before it is read whole: its name and where it is.
struct mapset {
  std::string name;      // the embedded tileset's name, else its file's
  std::string external;  // its file relative to the map's folder; empty when embedded
  // One of xml and json is set, the other null. Either points into the parsed map, a local of
  // fromxmlmap or fromjsonmap, so a mapset must not outlive that function.
  const XMLElement* xml = nullptr;
  const nlohmann::json* json = nullptr;
};

// tinyxml2 returns a null pointer for an absent attribute, and a std::string must not be built
// from null.
std::string textof(const char* s) { return s ? s : ""; }

// Which of the map's tilesets: the one named (by its name or its file's), else the only one.
const mapset& chooseset(const std::vector<mapset>& sets, const std::string& source,
                        const std::optional<std::string>& wanted) {
  std::string all;
  // Sets named a and b give «a», «b», the list shown when the choice fails.
  for (const mapset& s : sets) all += (all.empty() ? "«" : ", «") + s.name + "»";
  if (wanted) {
    // An external sets/ground.tsx answers to ground, the stem kept in name, and to ground.tsx. If
    // several sets match, the first in the map's order wins.
    for (const mapset& s : sets)
      if (s.name == *wanted || (!s.external.empty() && fs::path(s.external).filename().string() == *wanted))
        return s;
    tiledfail(source, "нет набора тайлов «" + *wanted + "»; наборы карты: " + (all.empty() ? "нет" : all));
  }
  // Without a wanted name the map must hold exactly one set; the two checks leave sets[0] as the
  // only candidate.
  if (sets.empty()) tiledfail(source, "в карте нет набора тайлов");
  if (sets.size() > 1) tiledfail(source, "в карте наборы тайлов " + all + ": назовите один в --tileset");
  return sets[0];
}

// The chosen set read whole: an external one from its file beside the map.
tsxsource readset(const fs::path& map, const mapset& s) {
  // An embedded set has no file of its own, so the map itself is its document.
  if (s.external.empty())
    return {s.xml ? tsxdefinitionof(s.xml, map.string()) : tsjdefinitionof(*s.json, map.string()), map};
  const std::vector<uint8_t> bytes = readtiledside(map, s.external, maxtiledbytes);
  // The view borrows from bytes, which must stay alive until the parser returns.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The name is taken from the map's folder, not the working one: maps/a.tmx naming ../sets/g.tsx
  // gives maps/../sets/g.tsx.
  const fs::path document = map.parent_path() / fs::path(s.external);
  const std::string shown = document.string();
  // The set's own ending picks the parser, so an XML map may name a JSON tileset and the other way
  // round.
  return {tiledendingof(document).json ? parsetsjdefinition(text, shown) : parsetsxdefinition(text, shown),
          document};
}

tsxsource fromxmlmap(const fs::path& path, std::string_view text, const std::optional<std::string>& wanted) {
  const std::string source = path.string();
  tinyxml2::XMLDocument doc;
  parsetiledxml(doc, text, source, [&source](const xmlroot& root) { return tmxallowance(root, source); });
  const XMLElement* map = doc.FirstChildElement("map");
  if (!map) tiledfail(source, "не карта Tiled (нет элемента map)");
  const std::string orientation = textof(map->Attribute("orientation"));
  // An absent orientation reads as empty and is refused here too.
  if (orientation != "orthogonal")
    tiledfail(source, "карта «" + orientation + "», а тип карты делается только из ортогонального набора тайлов");
  std::vector<mapset> sets;
  for (const XMLElement* t = map->FirstChildElement("tileset"); t; t = t->NextSiblingElement("tileset")) {
    // A source attribute marks the set as external; its name is then the file's stem, and the name
    // attribute is not consulted.
    const std::string external = textof(t->Attribute("source"));
    sets.push_back({external.empty() ? textof(t->Attribute("name")) : fs::path(external).stem().string(), external,
                    t, nullptr});
  }
  return readset(path, chooseset(sets, source, wanted));
}

tsxsource fromjsonmap(const fs::path& path, std::string_view text, const std::optional<std::string>& wanted) {
  const std::string source = path.string();
  const nlohmann::json doc = parsetiledjson(text, source);
  // Yields an empty string for a missing key or a value that is not a string, where get would
  // throw on the wrong type.
  const auto textat = [](const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (!doc.is_object() || textat(doc, "type") != "map") tiledfail(source, "не карта Tiled (type не \"map\")");
  if (textat(doc, "orientation") != "orthogonal")
    tiledfail(source, "карта «" + textat(doc, "orientation") +
                          "», а тип карты делается только из ортогонального набора тайлов");
  std::vector<mapset> sets;
  // A missing or non-array tilesets leaves the list empty, which chooseset then refuses.
  if (const auto list = doc.find("tilesets"); list != doc.end() && list->is_array())
    for (const nlohmann::json& t : *list) {
      if (!t.is_object()) tiledfail(source, "набор тайлов не объект");
      const std::string external = textat(t, "source");
      sets.push_back({external.empty() ? textat(t, "name") : fs::path(external).stem().string(), external, nullptr,
                      &t});
    }
  return readset(path, chooseset(sets, source, wanted));
}

}  // namespace

tsxsource readtsxsource(const fs::path& path, const std::optional<std::string>& tileset) {
  const tiledending ending = tiledendingof(path);
  if (!ending.known)
    throw refusal("Набор тайлов Tiled «" + shownname(path.string()) +
                  "» должен оканчиваться на .tsx или .tsj, а карта с ним на .tmx, .tmj или .json "
                  "(любой из них может быть сжат gzip с .gz после).");
  // Checked before the file is read, since a tileset document offers nothing to choose from.
  if (tileset && !ending.map)
    throw refusal("--tileset выбирает набор тайлов карты, а «" + shownname(path.string()) + "» сама набор тайлов.");
  const std::vector<uint8_t> bytes = readtiledfile(path);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Parsing can need far more memory than the file's bytes; running out becomes an error that
  // names the file.
  try {
    if (ending.map) return ending.json ? fromjsonmap(path, text, tileset) : fromxmlmap(path, text, tileset);
    return {ending.json ? parsetsjdefinition(text, path.string()) : parsetsxdefinition(text, path.string()), path};
  } catch (const std::bad_alloc&) {
    tiledfail(path.string(), "не хватило памяти на его чтение");
  }
}

}  // namespace kv
