// Tiled's JSON map (.tmj): the same map as the XML one, key for attribute.
#include <nlohmann/json.hpp>

#include <cstdint>

#include "generation/buildmap.h"
#include "output/tiledcells.h"
#include "output/tiledjsonset.h"
#include "output/tiledread.h"

namespace kv {

namespace {

using json = nlohmann::json;

int64_t number(const json& o, const char* key, int64_t fallback, const std::string& source) {
  const auto it = o.find(key);
  if (it == o.end()) return fallback;
  if (!it->is_number_integer()) tiledfail(source, std::string("«") + key + "» не целое число");
  return it->get<int64_t>();
}

std::string textof(const json& o, const char* key) {
  const auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool istrue(const json& o, const char* key) {
  const auto it = o.find(key);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

const json& arrayof(const json& o, const char* key, const std::string& source) {
  static const json empty = json::array();
  const auto it = o.find(key);
  if (it == o.end()) return empty;
  if (!it->is_array()) tiledfail(source, std::string("«") + key + "» не список");
  return *it;
}

// Tiled's maps nest a dozen deep at most (groups of layers).
constexpr int deepestjson = 256;

// A scan of the document before it is parsed: each value and key a parsed
// one would cost is counted against what the map's declared size needs (a
// cell is one number), and nesting is bounded, so that junk or unclosed lists
// are refused holding nothing but the file.
class jsonscan {
 public:
  explicit jsonscan(const std::string& source) : source_(source) {}

  bool null() { return value(); }
  bool boolean(bool) { return value(); }
  bool number_integer(json::number_integer_t v) { return whole(v); }
  bool number_unsigned(json::number_unsigned_t v) {
    return whole(v > uint64_t{INT64_MAX} ? -1 : static_cast<int64_t>(v));
  }
  bool number_float(json::number_float_t, const json::string_t&) { return value(); }
  bool string(json::string_t&) { return value(); }
  bool binary(json::binary_t&) { return value(); }
  bool start_object(size_t) { return open(); }
  bool start_array(size_t) { return open(); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& k) {
    if (depth_ == 1) key_ = k;
    return value();
  }
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  // After a complete scan: the declared size's bound, now that both sides of
  // it may have come after the cells; a map without them has no cells.
  void finish() {
    if (!sized()) width_ = height_ = 0, unsized_ = true;
    if (values_ > allowed()) refuse();
  }

  bool deep = false;

 private:
  bool value() {
    ++values_;
    if (values_ > allowed()) refuse();
    return true;
  }
  bool whole(int64_t v) {
    if (depth_ == 1 && (key_ == "width" || key_ == "height")) {
      (key_ == "width" ? width_ : height_) = v;
      if (width_ >= 0 && height_ >= 0) checktiledsize(source_, width_, height_);
    }
    return value();
  }
  bool open() {
    deep = ++depth_ > deepestjson;
    return !deep && value();
  }
  bool close() {
    --depth_;
    key_.clear();
    return true;
  }
  bool sized() const { return width_ >= 0 && height_ >= 0; }
  // Before the size is known, what the largest map needs.
  uint64_t allowed() const {
    return tiledbasevalues + static_cast<uint64_t>(sized() ? width_ * height_ : maxmapcells);
  }
  [[noreturn]] void refuse() const {
    tiledfail(source_, "в документе больше " + std::to_string(allowed()) + " значений JSON, а " +
                           (unsized_ ? std::string("карте без размера")
                                     : "карте " + std::to_string(width_) + " × " + std::to_string(height_)) +
                           " столько не нужно");
  }

  static constexpr uint64_t tiledbasevalues = uint64_t{1} << 18;
  const std::string& source_;
  int depth_ = 0;
  std::string key_;
  int64_t width_ = -1, height_ = -1;
  bool unsized_ = false;
  uint64_t values_ = 0;
};

// The lists and objects of a document and how deep they nest, counted byte
// by byte before the parse: the parser's lexer keeps every brace and bracket
// since the last number or string, so a run of them ("[[[[" or "{},{},")
// would cost what the file does again. A map has a few (layers, tilesets,
// properties, an embedded tileset's tiles), however large it is.
void skimcontainers(std::string_view bytes, const std::string& source) {
  constexpr uint64_t allowed = uint64_t{1} << 18;
  uint64_t containers = 0;
  int depth = 0;
  bool quoted = false;
  for (size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (quoted) {
      if (c == '\\') ++at;
      else if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '{' || c == '[') {
      if (++depth > deepestjson) tiledfail(source, "вложенность глубже " + std::to_string(deepestjson));
      if (++containers > allowed)
        tiledfail(source, "в документе больше " + std::to_string(allowed) + " списков и объектов JSON, а карте столько не нужно");
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
}

}  // namespace

tiledmap parsetmj(std::string_view bytes, const std::string& source, const std::optional<std::string>& layer,
                  const sidefiles& side) {
  skimcontainers(bytes, source);
  jsonscan scan(source);
  if (!json::sax_parse(bytes.begin(), bytes.end(), &scan)) {
    if (scan.deep) tiledfail(source, "вложенность глубже " + std::to_string(deepestjson));
    tiledfail(source, "не читается как JSON");
  }
  scan.finish();
  const json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (doc.is_discarded()) tiledfail(source, "не читается как JSON");
  if (!doc.is_object() || textof(doc, "type") != "map") tiledfail(source, "не карта Tiled (type не \"map\")");
  checkorthogonalmap(source, textof(doc, "orientation"), number(doc, "tilewidth", 0, source),
                     number(doc, "tileheight", 0, source));
  if (istrue(doc, "infinite")) tiledfail(source, "карта бесконечная, а в игре у карты есть края");
  tiledmap m;
  const int64_t width = number(doc, "width", 0, source), height = number(doc, "height", 0, source);
  checktiledsize(source, width, height);
  m.width = static_cast<int32_t>(width);
  m.height = static_cast<int32_t>(height);

  for (const json& p : arrayof(doc, "properties", source)) {
    if (!p.is_object()) continue;
    const std::string type = textof(p, "type");
    if (!type.empty() && type != "string") continue;
    m.properties.emplace_back(textof(p, "name"), textof(p, "value"));
  }

  const json& sets = arrayof(doc, "tilesets", source);
  if (sets.empty()) tiledfail(source, "в карте нет набора тайлов");
  if (sets.size() > 1) tiledfail(source, "в карте несколько наборов тайлов, а нужен один");
  const json& set = sets[0];
  if (!set.is_object()) tiledfail(source, "набор тайлов не объект");
  const int64_t firstgid = number(set, "firstgid", 1, source);
  if (firstgid < 1 || firstgid > 0x0FFFFFFF) tiledfail(source, "firstgid набора тайлов вне пределов");
  if (set.contains("source")) {
    const std::string external = textof(set, "source");
    const std::vector<uint8_t> tsx = side(external);
    m.tileset = parseexternaltileset(std::string_view(reinterpret_cast<const char*>(tsx.data()), tsx.size()),
                                     besidename(source, external));
    m.tileset.source = external;
  } else {
    m.tileset = tsjtilesetof(set, source);
  }
  m.tileset.firstgid = static_cast<uint32_t>(firstgid);

  const json& layers = arrayof(doc, "layers", source);
  std::vector<std::pair<std::string, bool>> names;
  for (const json& l : layers) {
    if (!l.is_object()) tiledfail(source, "слой не объект");
    names.emplace_back(textof(l, "name"), textof(l, "type") == "tilelayer");
  }
  const json& chosen = layers[choosetiledlayer(source, names, layer)];
  if (number(chosen, "width", width, source) != width || number(chosen, "height", height, source) != height)
    tiledfail(source, "слой не того же размера, что карта");
  if (chosen.contains("chunks")) tiledfail(source, "данные слоя по частям (chunks), как у бесконечной карты");
  const auto data = chosen.find("data");
  if (data == chosen.end()) tiledfail(source, "в слое нет данных");
  cellgrid grid(source, m.width, m.height, m.tileset.firstgid, m.tileset.tilecount);
  if (data->is_array()) {
    for (const json& gid : *data) {
      if (!gid.is_number_unsigned() || gid.get<uint64_t>() > 0xFFFFFFFFu) grid.fail("номер тайла не число от 0 до 4294967295");
      grid.add(static_cast<uint32_t>(gid.get<uint64_t>()));
    }
  } else if (data->is_string()) {
    const std::string encoding = textof(chosen, "encoding");
    if (encoding != "base64") grid.fail("данные слоя строкой, но не в base64");
    decodecells(data->get_ref<const std::string&>(), encoding, textof(chosen, "compression"), grid);
  } else {
    grid.fail("данные слоя не список и не строка");
  }
  m.tiles = grid.finish();
  return m;
}

}  // namespace kv
