/*
 * Carries a map to Tiled and back through two map properties. tiledmapproperties packs a class and
 * a colour for each cell; importedmap settles the type, checks each tile against it, works out
 * each cell's class from its tile and reuses the packed colour where the class is unchanged.
 * checkimportedtileset stands apart: importedmap does not call it, so a caller who wants stale
 * tilesets refused has to call it too.
 */
#include "app/tiledimport.h"

#include "authoring/tileterrain.h"
#include "authoring/tileuse.h"
#include "generation/genstate.h"
#include "output/tiledcells.h"
#include "platform/errors.h"
#include "platform/shown.h"
#include "platform/text.h"

namespace kv {

namespace {

const char* const typeproperty = "kvrand-type";
const char* const cellsproperty = "kvrand-cells";

// A 128 by 96 map gives "128x96:". The colon closes the height, so the prefix "128x9:" does not
// match data kept for height 96.
std::string sizeprefix(int32_t width, int32_t height) {
  return std::to_string(width) + "x" + std::to_string(height) + ":";
}

// The class of each cell at the export and its colour, when the map carries
// them for its present size; nothing otherwise.
std::optional<std::vector<uint8_t>> keptcells(const tiledmap& m, const std::string& source) {
  const std::string* kept = m.property(cellsproperty);
  if (!kept) return std::nullopt;
  const std::string prefix = sizeprefix(m.width, m.height);
  if (kept->compare(0, prefix.size(), prefix) != 0) return std::nullopt;  // resized since
  std::vector<uint8_t> packed, cells;
  // The data must unpack to exactly two bytes a cell: for 4096 cells, bytes 0 to 4095 are classes
  // and 4096 to 8191 colours. Damaged data is refused, unlike absent or resized data, which only
  // yields nothing.
  if (!frombase64(std::string_view(*kept).substr(prefix.size()), packed) ||
      !inflateexact(packed, m.tiles.size() * 2, cells))
    tiledfail(source, std::string("свойство карты ") + cellsproperty +
                          " повреждено: удалите его, и цвета миникарты будут выбраны заново");
  return cells;
}

// The loaded type the map's kvrand-type names, if any.
std::optional<uint8_t> recordedtype(const tiledmap& m, const std::vector<mapsdbtyp>& types) {
  const std::string* name = m.property(typeproperty);
  if (!name) return std::nullopt;
  // The property holds UTF-8 and list names are kept in code page 1251, so the name is converted
  // before comparing.
  const text listname = tocp1251lossy(*name);
  std::optional<uint8_t> out;
  // Positions must fit a uint8_t: position 256 would wrap to 0, so the loop ends at 255. There is
  // no break, so of several types with one name the last is taken.
  for (size_t i = 0; i < types.size() && i < 256; ++i)
    if (types[i].listname == listname) out = static_cast<uint8_t>(i);
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> tiledmapproperties(const mapsdbtyp& t, int32_t width,
                                                                   int32_t height,
                                                                   const std::vector<uint16_t>& tilemap,
                                                                   const std::vector<uint8_t>& classmap) {
  // 65536 is the number of values a uint16_t tile can take.
  const std::vector<uint8_t> classes = tileclasses(t, 65536);
  const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> packed(cells * 2);
  for (size_t i = 0; i < cells; ++i) {
    // The class comes from the tile and not from classmap. The import derives classes by the same
    // rule, so an unedited cell compares equal there and keeps its colour. Both inputs need at
    // least width times height entries.
    packed[i] = classes[tilemap[i]];
    packed[cells + i] = classmap[i];
  }
  return {{typeproperty, toutf8(t.listname)},
          {cellsproperty, sizeprefix(width, height) + tobase64(deflatebytes(packed))}};
}

uint8_t importedtype(const tiledmap& m, const std::string& source, const gencatalogue& catalogue,
                     std::optional<uint8_t> type, bool force) {
  const std::vector<mapsdbtyp>& types = catalogue.maptypes;
  const std::string* name = m.property(typeproperty);
  const std::optional<uint8_t> recorded = recordedtype(m, types);
  // Without a given type the recorded one must be loaded; the two messages tell a name that is not
  // loaded from no name at all.
  if (!type) {
    if (!recorded)
      tiledfail(source, name ? "тип карты «" + *name + "» не загружен: назовите тип в --type"
                             : "карта не говорит, из какого она типа: назовите тип в --type");
    return *recorded;
  }
  // With position 3 recorded and 5 given, the map is refused unless force, which returns 5. A map
  // whose recorded type is absent or not loaded takes the given type without force, as there is
  // nothing to contradict it. A recorded type implies that name is not null.
  if (recorded && *recorded != *type && !force)
    tiledfail(source, "карта сделана из типа «" + *name + "», а --type называет «" + toutf8(types.at(*type).listname) +
                          "»: чтобы взять его всё равно, добавьте --force");
  return *type;
}

std::string checkimportedtileset(const tiledmap& m, const std::string& source, const mapsdbtyp& t,
                                 const std::string& typefingerprint, bool force) {
  // An equal fingerprint ends the check here, so what follows handles only a missing or a
  // different one.
  if (force || typefingerprint.empty() || m.tileset.fingerprint == typefingerprint) return {};
  // Exports that came before the fingerprint wrote the map's cells and the
  // type's whole tileset: such maps users already have keep importing.
  if (m.tileset.fingerprint.empty() && m.property(cellsproperty) &&
      m.tileset.tilecount == static_cast<uint32_t>(std::max(t.tilecount, 0)))
    return "Файл Tiled «" + shownname(source) + "»: набор тайлов без свойства " + tiledfingerprintproperty +
           " (выгрузка прежней версии) взят как есть: если тип карты «" + toutf8(t.listname) +
           "» с тех пор переделан, выгрузите карту заново.";
  const std::string set = m.tileset.source.empty() ? "встроенный в карту набор тайлов «" + m.tileset.name + "»"
                                                   : "набор тайлов «" + besidename(source, m.tileset.source) + "»";
  const std::string advice =
      ": рисуйте карту набором тайлов, который записала выгрузка этого типа (kvrand export или generate --tmx), "
      "а карту, нарисованную прежним набором, выгрузите заново; чтобы взять её как есть, добавьте --force";
  // Neither tiledfail call here is followed by a return: the function relies on tiledfail not
  // coming back.
  if (m.tileset.fingerprint.empty())
    tiledfail(source, set + " записан не выгрузкой типа карты «" + toutf8(t.listname) +
                          "» (в нём нет свойства " + tiledfingerprintproperty + ", которое пишет выгрузка)" + advice);
  tiledfail(source, set + " записан для других тайлов, чем у типа карты «" + toutf8(t.listname) +
                        "» сейчас (тип с тех пор переделан, или набор от другого типа)" + advice);
}

genmap importedmap(const tiledmap& m, const std::string& source, const gencatalogue& catalogue,
                   std::optional<uint8_t> chosen, bool force) {
  const std::vector<mapsdbtyp>& types = catalogue.maptypes;
  const std::optional<uint8_t> recorded = recordedtype(m, types);
  const std::optional<uint8_t> type = importedtype(m, source, catalogue, chosen, force);
  const mapsdbtyp& t = types.at(*type);
  if (!t.unusable.empty()) throw refusal(t.unusable);

  // A negative tile count becomes 0, so any tile is refused; 65536 already admits every uint16_t.
  const auto count = static_cast<size_t>(std::clamp<int32_t>(t.tilecount, 0, 65536));
  // This pass has to finish before uses is indexed by tile below. Cells run row by row: at width
  // 64, index 100 is reported as (36, 1).
  for (size_t i = 0; i < m.tiles.size(); ++i)
    if (m.tiles[i] >= count)
      tiledfail(source, "клетка (" + std::to_string(i % static_cast<size_t>(m.width)) + ", " +
                            std::to_string(i / static_cast<size_t>(m.width)) + "): тайл " +
                            std::to_string(m.tiles[i]) + " вне типа карты «" + toutf8(t.listname) + "» (в нём " +
                            std::to_string(count) +
                            " тайлов): рисуйте карту набором тайлов, который записала выгрузка этого типа "
                            "(kvrand export или generate --tmx)");

  const std::vector<uint8_t> uses = tileuses(t);
  std::optional<std::vector<uint8_t>> kept;
  // The kept cells count only for the type they were written with. An empty recorded never equals
  // type, which has a value here, so a map without a known type gets new colours throughout.
  if (recorded == type) kept = keptcells(m, source);
  const size_t cells = m.tiles.size();
  const auto width = static_cast<size_t>(m.width);
  std::vector<uint8_t> colours(cells);
  for (size_t i = 0; i < cells; ++i) {
    const uint16_t tile = m.tiles[i];
    // The class tileclasses gives: the first kind the type draws the tile for.
    auto cls = static_cast<uint8_t>(water + static_cast<int>(firstkind(uses[tile])));
    if (sharedtile(uses[tile])) {
      // A tile of several kinds tells nothing of the cell: the class the cell
      // had at the export decides, where this tile can have it.
      const uint8_t was = kept ? (*kept)[i] : 0;
      // The range test comes first, so was - water is a real kind before it becomes a bit. For a
      // tile drawn for land and coast, a cell that was land stays land, while one that was water
      // is refused.
      if (was < water || was > obstacle || (uses[tile] & kindbit(static_cast<tilekind>(was - water))) == 0)
        tiledfail(source, "клетка (" + std::to_string(i % width) + ", " + std::to_string(i / width) +
                              "): тайл " + std::to_string(tile) + " у типа карты «" + toutf8(t.listname) +
                              "» рисует клетки разных видов, и по нему не понять, какая это клетка; "
                              "поставьте туда тайл одного вида");
      cls = was;
    }
    // The colour is read from the second half, at cells + i. A shared tile that got this far took
    // its class from kept, so it keeps its colour.
    colours[i] = kept && (*kept)[i] == cls ? (*kept)[cells + i]
                                           : cellcolour(t, cls, static_cast<int32_t>(i % width),
                                                        static_cast<int32_t>(i / width));
  }
  return makegenmap(m.width, m.height, *type, t, std::move(colours), m.tiles);
}

}  // namespace kv
