// Tiled's JSON tileset (.tsj, or embedded in a .tmj map): the same tileset
// as the XML one, key for attribute, lists for child elements.
#include <cmath>

#include "output/tiledjsonset.h"

namespace kv {

namespace {

using json = nlohmann::json;

// Counts the values of a document before it is parsed, so that junk costs
// no more memory than its count allows.
class valuecount {
 public:
  // These are the event handlers that json::sax_parse calls; returning false from one stops the
  // parse at once.
  bool null() { return value(); }
  bool boolean(bool) { return value(); }
  bool number_integer(json::number_integer_t) { return value(); }
  bool number_unsigned(json::number_unsigned_t) { return value(); }
  bool number_float(json::number_float_t, const json::string_t&) { return value(); }
  bool string(json::string_t&) { return value(); }
  bool binary(json::binary_t&) { return value(); }
  // Keys count as well as values, so {"a":1} counts three: the object, the key and the number.
  bool key(json::string_t&) { return value(); }
  bool start_object(size_t) { return open(); }
  bool start_array(size_t) { return open(); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  // Leaves both flags unset, by which parsetiledjson tells a syntax error from a limit that was
  // passed.
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool deep = false, many = false;

 private:
  bool value() {
    // Exactly maxtiledjsonvalues values pass; the next one stops the parse.
    many = ++values_ > maxtiledjsonvalues;
    return !many;
  }
  bool open() {
    // The 256th nested level is still accepted and the 257th is not. Depth is tested before the
    // value is counted, so at most one of the two flags gets set.
    deep = ++depth_ > 256;
    return !deep && value();
  }
  bool close() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  uint64_t values_ = 0;
};

// A missing key and a value that is not a string both give an empty text, so callers that need the
// text must test for that.
std::string textof(const json& o, const char* key) {
  const auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const json& listof(const json& o, const char* key, const std::string& source) {
  // Static, because the function returns a reference: a missing list has to refer to something
  // that outlives the call. Otherwise the reference points into o, which must stay alive while the
  // list is walked.
  static const json empty = json::array();
  const auto it = o.find(key);
  if (it == o.end()) return empty;
  if (!it->is_array()) tiledfail(source, std::string("«") + key + "» не список");
  return *it;
}

// The fallback goes through the range check too, which is how a key is made required: "id" has
// fallback -1 and low 0, so a tile without an id fails, while "margin" has fallback 0 and low 0
// and may be left out.
int32_t bounded(const json& o, const char* key, int64_t fallback, int64_t low, int64_t high,
                const std::string& source) {
  const auto it = o.find(key);
  int64_t v = fallback;
  if (it != o.end()) {
    // A number written with a fraction, such as 64.0, is parsed as floating point and refused
    // here.
    if (!it->is_number_integer()) tiledfail(source, std::string("«") + key + "»: " + it->dump() + " не целое число");
    v = it->get<int64_t>();
  }
  if (v < low || v > high)
    tiledfail(source, std::string("«") + key + "»: " + std::to_string(v) + " вне пределов " + std::to_string(low) +
                          "–" + std::to_string(high));
  // Callers pass limits that lie within int32_t, so the cast loses nothing.
  return static_cast<int32_t>(v);
}

// Missing or not a boolean means false; unlike bounded, this does not report a wrong type.
bool flag(const json& o, const char* key) {
  const auto it = o.find(key);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Brings a property value to plain text: a string loses its JSON quotes, true becomes "true", 5
// becomes "5", and a list or object stays as its JSON text.
std::string valuetext(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return v.dump();
}

std::vector<tsxproperty> propertiesof(const json& o, const std::string& source) {
  std::vector<tsxproperty> out;
  for (const json& p : listof(o, "properties", source)) {
    // Entries that are not objects are skipped without an error. In the others an absent type
    // becomes "string" and an absent value becomes empty text.
    if (!p.is_object()) continue;
    const std::string type = textof(p, "type");
    const auto value = p.find("value");
    out.push_back({textof(p, "name"), type.empty() ? "string" : type, value == p.end() ? "" : valuetext(*value)});
  }
  return out;
}

void checkorthogonal(const json& set, const std::string& source) {
  // A set without a grid, or a grid without an orientation, is taken as orthogonal.
  if (const auto grid = set.find("grid"); grid != set.end() && grid->is_object()) {
    const std::string orientation = textof(*grid, "orientation");
    if (!orientation.empty() && orientation != "orthogonal")
      tiledfail(source, "набор тайлов для сетки «" + orientation +
                            "» (grid orientation), а тип карты делается только из ортогонального набора, "
                            "где тайл — квадратная клетка");
  }
  if (const auto offset = set.find("tileoffset"); offset != set.end() && offset->is_object()) {
    // The limits span all of int32_t so that an ordinary shift gets the message below, which
    // explains the reason, and not the one about limits.
    const int64_t x = bounded(*offset, "x", 0, INT32_MIN, INT32_MAX, source),
                  y = bounded(*offset, "y", 0, INT32_MIN, INT32_MAX, source);
    if (x != 0 || y != 0)
      tiledfail(source, "тайлы набора сдвинуты от клеток (tileoffset x=" + std::to_string(x) +
                            " y=" + std::to_string(y) +
                            "), как у изометрических и шестиугольных наборов; тип карты делается только "
                            "из ортогонального набора без сдвига");
  }
}

tsxtile tileof(const json& t, uint32_t tilecount, const std::string& source) {
  if (!t.is_object()) tiledfail(source, "тайл в «tiles» не объект");
  tsxtile tile;
  // Ids run from 0 to tilecount - 1: with 20 tiles, 19 is accepted and 20 fails.
  tile.id = static_cast<uint32_t>(bounded(t, "id", -1, 0, int64_t{tilecount} - 1, source));
  if (const auto p = t.find("probability"); p != t.end()) {
    // The type test comes first because get<double> throws the library's own exception on a value
    // that is not a number. When the key is absent, the tile keeps its default probability.
    if (!p->is_number() || !std::isfinite(p->get<double>()) || p->get<double>() < 0)
      tiledfail(source, "у тайла " + std::to_string(tile.id) + " probability " + p->dump() + " не число от 0");
    tile.probability = p->get<double>();
  }
  tile.properties = propertiesof(t, source);
  return tile;
}

tsxwangset wangsetof(const json& w, uint32_t tilecount, const std::string& source) {
  if (!w.is_object()) tiledfail(source, "набор в «wangsets» не объект");
  tsxwangset out;
  out.name = textof(w, "name");
  out.type = textof(w, "type");
  // Colours in these older lists are not read, so without this check any colour number in a wangid
  // would fail as exceeding a set of no colours.
  if (w.contains("cornercolors") || w.contains("edgecolors"))
    tiledfail(source, "набор «" + out.name + "» записан Tiled до версии 1.5: откройте и сохраните его в новом Tiled");
  if (out.type.empty()) out.type = "mixed";
  // An entry that is not an object still takes a place with an empty name; dropping it would shift
  // the numbers by which wangid refers to the colours after it.
  for (const json& c : listof(w, "colors", source)) out.colours.push_back(c.is_object() ? textof(c, "name") : "");
  for (const json& t : listof(w, "wangtiles", source)) {
    if (!t.is_object()) tiledfail(source, "тайл набора «" + out.name + "» не объект");
    tsxwangset::wangtile wt;
    wt.tileid = static_cast<uint32_t>(bounded(t, "tileid", -1, 0, int64_t{tilecount} - 1, source));
    const auto id = t.find("wangid");
    if (id == t.end() || !id->is_array() || id->size() != 8)
      tiledfail(source, "у тайла " + std::to_string(wt.tileid) + " wangid не восемь номеров цветов");
    for (size_t k = 0; k < 8; ++k) {
      const json& n = (*id)[k];
      // Colour numbers start at 1 and 0 means none, so with two colours 0, 1 and 2 pass and 3
      // fails. Negative numbers and fractions are not unsigned and fail as well.
      if (!n.is_number_unsigned() || n.get<uint64_t>() > out.colours.size())
        tiledfail(source, "у тайла " + std::to_string(wt.tileid) + " в wangid цвет " + n.dump() +
                              ", а цветов в наборе " + std::to_string(out.colours.size()));
      wt.wangid[k] = static_cast<uint32_t>(n.get<uint64_t>());
    }
    out.tiles.push_back(wt);
  }
  return out;
}

}  // namespace

// Parses twice: first with valuecount, which builds no tree, and then, once the limits hold, into
// the document that is returned.
json parsetiledjson(std::string_view bytes, const std::string& source) {
  valuecount count;
  if (!json::sax_parse(bytes.begin(), bytes.end(), &count)) {
    // The flags must be looked at before the general message, since sax_parse returns false in all
    // three cases.
    if (count.deep) tiledfail(source, "вложенность глубже 256");
    if (count.many) tiledfail(source, "в документе больше " + std::to_string(maxtiledjsonvalues) + " значений JSON");
    tiledfail(source, "не читается как JSON");
  }
  // The last argument turns exceptions off, so a failure comes back as a discarded value and is
  // reported through tiledfail like the others.
  json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (doc.is_discarded()) tiledfail(source, "не читается как JSON");
  return doc;
}

// Reads just what identifies a tileset: name, tile count, image and fingerprint. Unlike
// tsjdefinitionof it does not check the grid, and it accepts zero tiles or an empty image name.
tiledtileset tsjtilesetof(const json& set, const std::string& source) {
  if (!set.is_object()) tiledfail(source, "набор тайлов не объект");
  tiledtileset t;
  t.name = textof(set, "name");
  const auto count = set.find("tilecount");
  // The upper limit keeps the cast to uint32_t below exact.
  if (count == set.end() || !count->is_number_unsigned() || count->get<uint64_t>() > 0xFFFFFFFFu)
    tiledfail(source, "у набора тайлов нет числа тайлов (tilecount)");
  t.tilecount = static_cast<uint32_t>(count->get<uint64_t>());
  t.image = textof(set, "image");
  // If the property occurs more than once, the last one wins.
  for (const tsxproperty& p : propertiesof(set, source))
    if (p.name == tiledfingerprintproperty) t.fingerprint = p.value;
  return t;
}

// Reads the full definition. The tile count has to be read before tiles and wangsets, because
// tileof and wangsetof check ids against it.
tsxdefinition tsjdefinitionof(const json& set, const std::string& source) {
  if (!set.is_object()) tiledfail(source, "набор тайлов не объект");
  checkorthogonal(set, source);
  tsxdefinition d;
  d.name = textof(set, "name");
  d.tilewidth = bounded(set, "tilewidth", 0, 1, maxtsxtileside, source);
  d.tileheight = bounded(set, "tileheight", 0, 1, maxtsxtileside, source);
  d.margin = bounded(set, "margin", 0, 0, maxtsxtileside, source);
  d.spacing = bounded(set, "spacing", 0, 0, maxtsxtileside, source);
  d.columns = bounded(set, "columns", 0, 0, 1 << 20, source);
  // Tested apart so that a missing count gets its own message; bounded would report the fallback
  // -1 as out of limits.
  if (!set.contains("tilecount")) tiledfail(source, "у набора тайлов нет числа тайлов (tilecount)");
  d.tilecount = static_cast<uint32_t>(bounded(set, "tilecount", -1, 1, 1 << 20, source));
  d.image = textof(set, "image");
  if (d.image.empty())
    tiledfail(source, "у набора тайлов нет одной общей картинки (набор из отдельных картинок не читается)");
  for (const json& t : listof(set, "tiles", source)) d.tiles.push_back(tileof(t, d.tilecount, source));
  for (const json& w : listof(set, "wangsets", source)) d.wangsets.push_back(wangsetof(w, d.tilecount, source));
  if (const auto t = set.find("transformations"); t != set.end() && t->is_object()) {
    d.hflip = flag(*t, "hflip");
    d.vflip = flag(*t, "vflip");
    d.rotate = flag(*t, "rotate");
  }
  return d;
}

// The type key is required only here and in parsetsj, for a document that is itself a tileset;
// tsjdefinitionof takes the object without it.
tsxdefinition parsetsjdefinition(std::string_view bytes, const std::string& source) {
  const json doc = parsetiledjson(bytes, source);
  if (!doc.is_object() || textof(doc, "type") != "tileset") tiledfail(source, "не набор тайлов Tiled (type не \"tileset\")");
  return tsjdefinitionof(doc, source);
}

tiledtileset parsetsj(std::string_view bytes, const std::string& source) {
  const json doc = parsetiledjson(bytes, source);
  if (!doc.is_object() || textof(doc, "type") != "tileset") tiledfail(source, "не набор тайлов Tiled (type не \"tileset\")");
  return tsjtilesetof(doc, source);
}

}  // namespace kv
