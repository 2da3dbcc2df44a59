/*
 * Turns a Tiled XML tileset into a tsxdefinition, refusing input that is out of range or not meant
 * for square cells. parsetsxdefinition parses the bytes and hands the tileset element to
 * tsxdefinitionof, which can also be called directly on an element already parsed. That function
 * checks the grid first, then reads the tile count, and only then the tiles and Wang sets whose
 * ids are checked against it. Errors go through tiledfail with source, the caller's name for the
 * input.
 */
#include "output/tsxread.h"

#include <cmath>

#include "output/tiledread.h"
#include "output/tiledxml.h"

namespace kv {

using tinyxml2::XMLElement;

// Searches in file order and returns the first match, or null for an id without an entry in tiles.
// The pointer refers into tiles and is good only while that vector is unchanged.
const tsxtile* tsxdefinition::tile(uint32_t id) const {
  for (const tsxtile& t : tiles)
    if (t.id == id) return &t;
  return nullptr;
}

namespace {

// Attribute and GetText return null when there is nothing to return, and a std::string must not be
// built from null.
std::string textof(const char* s) { return s ? s : ""; }

// The check covers the fallback too, so a fallback below low makes the attribute required:
// "tilewidth" has fallback 0 and low 1, while "spacing" has 0 and 0 and may be absent.
int32_t bounded(const XMLElement* e, const char* name, int64_t fallback, int64_t low, int64_t high,
                const std::string& source) {
  const int64_t v = tiledattribute(e, name, fallback, source);
  if (v < low || v > high)
    tiledfail(source, std::string("атрибут ") + name + "=\"" + std::to_string(v) + "\" вне пределов " +
                          std::to_string(low) + "–" + std::to_string(high));
  return static_cast<int32_t>(v);
}

bool flag(const XMLElement* e, const char* name, const std::string& source) {
  // Any number but 0 or 1 fails instead of counting as true.
  return bounded(e, name, 0, 0, 1, source) == 1;
}

std::vector<tsxproperty> propertiesof(const XMLElement* e) {
  std::vector<tsxproperty> out;
  if (const XMLElement* props = e->FirstChildElement("properties"))
    for (const XMLElement* p = props->FirstChildElement("property"); p; p = p->NextSiblingElement("property")) {
      const std::string type = textof(p->Attribute("type"));
      const char* value = p->Attribute("value");
      // The value attribute is preferred, even when empty; without it the text inside the element
      // is taken, which is where Tiled puts a string of several lines. An absent type becomes
      // "string".
      out.push_back(
          {textof(p->Attribute("name")), type.empty() ? "string" : type, value ? value : textof(p->GetText())});
    }
  return out;
}

// "0,1,0,2,0,2,0,1": eight colour numbers, each at most the set's colours.
std::array<uint32_t, 8> wangidof(const std::string& text, size_t colours, uint32_t tileid, const std::string& source) {
  // The code after each call relies on tiledfail not returning: with fewer than eight parts the
  // loop below would index past the end of parts.
  auto bad = [&] {
    tiledfail(source,
              "у тайла " + std::to_string(tileid) + " wangid=\"" + text + "\" не восемь номеров цветов через запятую");
  };
  std::vector<std::string> parts;
  // Empty parts are kept, so that a stray comma shows: "0,1," splits into "0", "1" and an empty
  // part, and is not taken for two good numbers.
  for (size_t at = 0;;) {
    const size_t end = text.find(',', at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (parts.size() != 8) bad();
  std::array<uint32_t, 8> id{};
  for (size_t k = 0; k < id.size(); ++k) {
    // Digits only and at most three of them, so stoul can neither throw nor overflow; signs and
    // spaces are refused, and so is "1000".
    if (parts[k].empty() || parts[k].size() > 3 || parts[k].find_first_not_of("0123456789") != std::string::npos) bad();
    id[k] = static_cast<uint32_t>(std::stoul(parts[k]));
    // Equal to the number of colours is still valid, as colours are numbered from 1 and 0 means
    // none.
    if (id[k] > colours)
      tiledfail(source, "у тайла " + std::to_string(tileid) + " в wangid цвет " + std::to_string(id[k]) +
                            ", а цветов в наборе " + std::to_string(colours));
  }
  return id;
}

tsxwangset wangsetof(const XMLElement* e, uint32_t tilecount, const std::string& source) {
  tsxwangset w;
  w.name = textof(e->Attribute("name"));
  w.type = textof(e->Attribute("type"));
  // Colours under these older element names are not collected below, so any colour number in the
  // set's tiles would otherwise fail with a misleading message.
  if (e->FirstChildElement("wangcornercolor") || e->FirstChildElement("wangedgecolor"))
    tiledfail(source, "набор «" + w.name + "» записан Tiled до версии 1.5: откройте и сохраните его в новом Tiled");
  if (w.type.empty()) w.type = "mixed";
  // Must run before the tiles are read: wangidof needs the final number of colours. Document order
  // gives the numbers, so a colour without a name still takes its place with an empty one.
  for (const XMLElement* c = e->FirstChildElement("wangcolor"); c; c = c->NextSiblingElement("wangcolor"))
    w.colours.push_back(textof(c->Attribute("name")));
  for (const XMLElement* t = e->FirstChildElement("wangtile"); t; t = t->NextSiblingElement("wangtile")) {
    tsxwangset::wangtile wt;
    // The fallback -1 lies below the range, so a wangtile without a tileid is an error.
    wt.tileid = static_cast<uint32_t>(bounded(t, "tileid", -1, 0, int64_t{tilecount} - 1, source));
    wt.wangid = wangidof(textof(t->Attribute("wangid")), w.colours.size(), wt.tileid, source);
    w.tiles.push_back(wt);
  }
  return w;
}

// Only square cells are drawn: a tileset for other grids, or whose tiles
// Tiled draws shifted from their cells, would make a type of misplaced tiles.
void checkorthogonal(const XMLElement* set, const std::string& source) {
  // A missing grid element or orientation counts as orthogonal, and so does a tileoffset of 0, 0
  // below.
  if (const XMLElement* grid = set->FirstChildElement("grid")) {
    const std::string orientation = textof(grid->Attribute("orientation"));
    if (!orientation.empty() && orientation != "orthogonal")
      tiledfail(source, "набор тайлов для сетки «" + orientation +
                            "» (grid orientation), а тип карты делается только из ортогонального набора, "
                            "где тайл — квадратная клетка");
  }
  if (const XMLElement* offset = set->FirstChildElement("tileoffset")) {
    const int64_t x = tiledattribute(offset, "x", 0, source), y = tiledattribute(offset, "y", 0, source);
    if (x != 0 || y != 0)
      tiledfail(source, "тайлы набора сдвинуты от клеток (tileoffset x=\"" + std::to_string(x) + "\" y=\"" +
                            std::to_string(y) +
                            "\"), как у изометрических и шестиугольных наборов; тип карты делается только "
                            "из ортогонального набора без сдвига");
  }
}

tsxtile tileof(const XMLElement* t, uint32_t tilecount, const std::string& source) {
  tsxtile tile;
  tile.id = static_cast<uint32_t>(bounded(t, "id", -1, 0, int64_t{tilecount} - 1, source));
  // An absent attribute skips the whole test and leaves the default probability. The isfinite test
  // is needed because "inf" and "nan" can be read as doubles, and nan would also get past the
  // comparison with 0.
  if (t->Attribute("probability") &&
      (t->QueryDoubleAttribute("probability", &tile.probability) != tinyxml2::XML_SUCCESS ||
       !std::isfinite(tile.probability) || tile.probability < 0))
    tiledfail(source, "у тайла " + std::to_string(tile.id) + " probability=\"" + textof(t->Attribute("probability")) +
                          "\" не число от 0");
  tile.properties = propertiesof(t);
  return tile;
}

}  // namespace

// Everything taken from the element is copied into the definition.
tsxdefinition tsxdefinitionof(const XMLElement* set, const std::string& source) {
  checkorthogonal(set, source);
  tsxdefinition d;
  d.name = textof(set->Attribute("name"));
  d.tilewidth = bounded(set, "tilewidth", 0, 1, maxtsxtileside, source);
  d.tileheight = bounded(set, "tileheight", 0, 1, maxtsxtileside, source);
  d.margin = bounded(set, "margin", 0, 0, maxtsxtileside, source);
  d.spacing = bounded(set, "spacing", 0, 0, maxtsxtileside, source);
  d.columns = bounded(set, "columns", 0, 0, 1 << 20, source);
  // Asked for separately, so that a file without the attribute gets advice on what to do and not a
  // message about -1 being out of limits.
  if (!set->Attribute("tilecount"))
    tiledfail(source, "у набора тайлов нет числа тайлов (tilecount): его пишет Tiled с версии 0.13, "
                      "откройте и сохраните набор в новом Tiled");
  d.tilecount = static_cast<uint32_t>(bounded(set, "tilecount", -1, 1, 1 << 20, source));
  // Only a direct child counts. In a collection of images each picture sits inside its own tile
  // element, so none is found here and the set is refused.
  const XMLElement* image = set->FirstChildElement("image");
  if (!image || !image->Attribute("source"))
    tiledfail(source, "у набора тайлов нет одной общей картинки (набор из отдельных картинок не читается)");
  d.image = image->Attribute("source");
  for (const XMLElement* t = set->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile"))
    d.tiles.push_back(tileof(t, d.tilecount, source));
  // The sets are wrapped in one wangsets element, whereas the tile elements above are direct
  // children of the tileset.
  if (const XMLElement* sets = set->FirstChildElement("wangsets"))
    for (const XMLElement* w = sets->FirstChildElement("wangset"); w; w = w->NextSiblingElement("wangset"))
      d.wangsets.push_back(wangsetof(w, d.tilecount, source));
  if (const XMLElement* t = set->FirstChildElement("transformations")) {
    d.hflip = flag(t, "hflip", source);
    d.vflip = flag(t, "vflip", source);
    d.rotate = flag(t, "rotate", source);
  }
  return d;
}

tsxdefinition parsetsxdefinition(std::string_view bytes, const std::string& source) {
  // The document owns its elements, so set is valid only inside this function; the definition
  // returned holds copies and does not depend on it.
  tinyxml2::XMLDocument doc;
  parsetiledxml(doc, bytes, source, tsxallowance);
  const XMLElement* set = doc.FirstChildElement("tileset");
  if (!set) tiledfail(source, "не набор тайлов Tiled (нет элемента tileset)");
  return tsxdefinitionof(set, source);
}

}  // namespace kv
