// Tiled's JSON map (.tmj): the same map as the XML one, key for attribute.
#include <nlohmann/json.hpp>

#include "output/tiledcells.h"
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

}  // namespace

tiledmap parsetmj(std::string_view bytes, const std::string& source, const std::optional<std::string>& layer,
                  const sidefiles& side) {
  const json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (doc.is_discarded()) tiledfail(source, "не читается как JSON");
  if (!doc.is_object() || textof(doc, "type") != "map") tiledfail(source, "не карта Tiled (type не \"map\")");
  if (textof(doc, "orientation") != "orthogonal") tiledfail(source, "карта не ортогональная, а в игре клетки квадратные");
  if (number(doc, "tilewidth", 0, source) != 64 || number(doc, "tileheight", 0, source) != 64)
    tiledfail(source, "тайлы карты не 64 × 64 точки, как в игре");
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
    m.tileset = parsetsx(std::string_view(reinterpret_cast<const char*>(tsx.data()), tsx.size()), external);
    m.tileset.source = external;
  } else {
    m.tileset.name = textof(set, "name");
    const int64_t count = number(set, "tilecount", -1, source);
    if (count < 0 || count > 0xFFFFFFFFll) tiledfail(source, "у набора тайлов нет числа тайлов (tilecount)");
    m.tileset.tilecount = static_cast<uint32_t>(count);
    m.tileset.image = textof(set, "image");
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
