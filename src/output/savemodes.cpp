#include "output/savemodes.h"

#include <algorithm>
#include <array>
#include <string>

#include "output/savewriters.h"
#include "platform/errors.h"

namespace kv {
namespace {

constexpr const char* containerfile[] = {".kvmap"};
constexpr const char* loosefiles[] = {".cfg", ".dat", "-minimap.bmp"};
constexpr const char* worldfile[] = {".wrl"};

const std::array<savemoderow, 4> rows{{
    {"compact", "kvmap-compact", mapformat::native, packing::compact, containerfile, savecontainer,
     savedkind::container, false},
    {"full", "kvmap-full", mapformat::native, packing::full, containerfile, savecontainer,
     savedkind::container, true},
    {"open", "open", mapformat::native, packing::open, loosefiles, saveloose, savedkind::loose, false},
    {"classic", "wrl", mapformat::classic, std::nullopt, worldfile, saveclassic, savedkind::world,
     false},
}};

}  // namespace

std::span<const savemoderow> savemodes() { return rows; }

const savemoderow* savemodenamed(std::string_view name) {
  for (const savemoderow& r : rows)
    if (name == r.name) return &r;
  return nullptr;
}

const savemoderow& savemodeof(const gensettings& g) {
  bool formatknown = false;
  for (const savemoderow& r : rows) {
    if (r.format != g.outformat) continue;
    formatknown = true;
    if (!r.pack || *r.pack == g.packmode) return r;
  }
  if (formatknown)
    throw refusal("Неизвестный способ упаковки: " + std::to_string(static_cast<int>(g.packmode)) + ".");
  throw refusal("Неизвестный формат карты: " + std::to_string(static_cast<int>(g.outformat)) + ".");
}

const savemoderow* savemodeofsaved(const savedmap& m) {
  for (const savemoderow& r : rows)
    if (r.kind == m.kind && (m.kind != savedkind::container || r.sheetinside == m.sheet.has_value()))
      return &r;
  return nullptr;
}

std::vector<std::string> savedmapendings() {
  std::vector<std::string> endings;
  for (const savemoderow& r : rows)
    if (std::find(endings.begin(), endings.end(), r.suffixes[0]) == endings.end())
      endings.emplace_back(r.suffixes[0]);
  return endings;
}

void choosesavemode(gensettings& g, const savemoderow& row) {
  g.outformat = row.format;
  if (row.pack) g.packmode = *row.pack;
}

}  // namespace kv
