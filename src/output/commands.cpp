#include "output/commands.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "generation/buildmap.h"
#include "generation/progress.h"
#include "output/pieces.h"
#include "output/piecestream.h"
#include "output/savemodes.h"
#include "output/staging.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {

text classicsizequestion() {
  return w1251(
      "Vavove: Данная карта не будет работать в QorClassic, т.к. размер отличен от 112х112.\n\r"
      "Всё равно?");
}

text previewpath(const gensettings& g) { return g.mapsdir + "randomizer\\tmpminimap.bmp"; }

void checkgenerate(const genstate& g) {
  checkmapsize(g.mapwidth, g.mapheight);
  if (g.maptype >= g.maptypes.size())
    throw refusal("Тип карты не загружен: выберите тип карты из списка.");
  if (!g.maptypes[g.maptype].unusable.empty()) throw refusal(g.maptypes[g.maptype].unusable);
  checklandplan(g);
}

void buildgenmap(genstate& g, mapstats* stats, const statparams& figures) {
  checkgenerate(g);

  preparegrids(g);
  if (stats) {
    *stats = buildmeasured(g, statlevel::full, figures);
    colourpass(g);
  } else {
    buildmap(g);
  }
  g.map = takemap(g);
}

void generatemap(genstate& g) {
  buildgenmap(g);
  step(g.report, stage::preview, 0, 1);
  // The preview appears whole or not at all: a full disk leaves no truncated
  // bitmap, and no older one that would pass for this map's.
  const text preview = previewpath(g);
  try {
    staging out;
    writepiece(minibmppiece(*g.map), out.stage(preview));
    out.commit();
  } catch (...) {
    deletefile(preview);
    throw;
  }
  clearworkdir(g);
}

void checkmapname(const gensettings& g) {
  // The longest file name the chosen mode makes from the map name.
  const std::span<const char* const> suffixes = savemodeof(g).suffixes;
  const char* longest = *std::max_element(suffixes.begin(), suffixes.end(), [](const char* a, const char* b) {
    return std::string_view(a).size() < std::string_view(b).size();
  });
  checkplainname(g.mapname, g.mapsdir + g.mapname, longest);
}

std::vector<text> savemap(const genstate& g, userchoices& ask) {
  if (!g.map) throw refusal("Карта ещё не создана: сначала создайте её кнопкой «Сделать!».");
  // The type may have been found broken since the map was made from it.
  if (g.map->maptype < g.maptypes.size() && !g.maptypes[g.map->maptype].unusable.empty())
    throw refusal(g.maptypes[g.map->maptype].unusable);
  const savemoderow& mode = savemodeof(g);
  checkmapname(g);
  const genmap& m = *g.map;
  if (mode.checkfit) mode.checkfit(m.width, m.height, m.type.tilecount);
  const text question = mode.question ? mode.question(m.width, m.height) : text();
  if (!question.empty() && !ask.confirmclassicsize(question)) return {};
  return mode.write(g, m);
}

std::vector<text> savetargets(const gensettings& g) {
  std::vector<text> files;
  for (const char* suffix : savemodeof(g).suffixes) files.push_back(g.mapsdir + g.mapname + suffix);
  return files;
}

void clearworkdir(const gensettings& g) {
  for (const direntry& e : listdir(g.workdir + "\\*.*"))
    if (!e.folder) deletefile(e.host);
}

void copyfile(const text& source, const text& destination, const text& within) {
  // Tile sheets may be large: a chunk at a time, never the whole file in memory.
  writepiece(copiedpiece(text(), source, within), destination);
}

}  // namespace kv
