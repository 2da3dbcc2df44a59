/*
 * Builds many seeds' maps in parallel, keeps a scaled minimap and text lines of each, then paints
 * them one after another into a single RGBA picture. The layout is fixed and checked for size
 * before any map is built. Two text parsers supply seed lists: the JSON one skips what it cannot
 * read, while the line one refuses it.
 */
#include "app/contactsheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/mapbatch.h"
#include "app/mapcommands.h"
#include "app/minifont.h"
#include "app/parallel.h"
#include "generation/buildmap.h"
#include "generation/progress.h"
#include "output/commands.h"
#include "output/render.h"
#include "platform/errors.h"

namespace kv {
namespace {

constexpr int64_t pad = 6, lineheight = glyphheight + 3;
constexpr std::array<uint8_t, 3> background{40, 44, 52}, ink{235, 235, 235};

bool isshare(statkey k) {
  return k == statkey::land || k == statkey::water || k == statkey::largest || k == statkey::passable ||
         k == statkey::parts || k == statkey::reachable;
}

// Shares keep two decimals and counts none, though statvalue gives both as double: 0.4267 ends as
// "=0.43", 12 as "=12".
std::string figuretext(const mapstats& s, statkey k) {
  char buffer[64];
  const double v = statvalue(s, k);
  std::snprintf(buffer, sizeof buffer, isshare(k) ? "%s=%.2f" : "%s=%.0f", statname(k), v);
  return buffer;
}

// What a job leaves for the painting step: only the scaled pixels and text, so the job's state can
// go on to its next seed.
struct drawnmap {
  std::vector<std::string> lines;
  int32_t w = 0, h = 0;          // of the minimap, in pixels
  std::vector<uint8_t> rgb;      // w x h
};

}  // namespace

rgbaimage makesheet(const genstate& base, const sheetsettings& settings, const std::atomic<bool>& stop) {
  checkgenerate(base);
  const auto n = static_cast<int64_t>(settings.seeds.size());
  if (n == 0) throw refusal("Нет ни одного зерна для листа.");
  if (n > maxsheetmaps) throw refusal("Слишком много карт для одного листа: " + std::to_string(n) +
                                      " (не больше " + std::to_string(maxsheetmaps) + ").");
  const int64_t thumb = std::max(settings.thumb, 8);
  const int64_t mw = base.mapwidth, mh = base.mapheight;
  // The shorter side follows the map's proportions: with thumb 128, a 112 x 56 map gives 128 x 64.
  // The floor of 1 keeps a very long, thin map from scaling to nothing.
  const int64_t tw = std::max<int64_t>(1, mw >= mh ? thumb : thumb * mw / mh);
  const int64_t th = std::max<int64_t>(1, mh >= mw ? thumb : thumb * mh / mw);
  // Ten seeds with columns 0 give ceil(sqrt(10)) = 4 columns, and the rounded-up division below
  // gives 3 rows.
  const int64_t columns = settings.columns > 0 ? std::min<int64_t>(settings.columns, n)
                                               : static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  const int64_t rows = (n + columns - 1) / columns;
  // The widest line: "seed -2147483648" or a figure.
  int64_t chars = 16;
  // Beyond the name, 12 characters leave room for "=" and an 11-character value.
  for (statkey k : settings.shown) chars = std::max<int64_t>(chars, static_cast<int64_t>(std::string(statname(k)).size()) + 12);
  const int64_t cellw = std::max(tw, chars * glyphadvance) + 2 * pad;
  // Uses thumb, not th, so the cell height does not depend on the map's proportions.
  const int64_t cellh = thumb + pad + lineheight * (1 + static_cast<int64_t>(settings.shown.size())) + pad;
  const int64_t width = columns * cellw, height = rows * cellh;
  if (width * height > maxrenderpixels) throw refusal("Лист слишком велик: уменьшите --thumb или число карт.");

  const std::vector<uint8_t> table = passtable(base);
  std::vector<drawnmap> maps(static_cast<size_t>(n));
  // n is at least 1 here, as clamp needs its lower bound not to exceed the upper. No more states
  // are made than there are maps.
  const int jobs = static_cast<int>(std::clamp<int64_t>(settings.jobs, 1, n));
  std::vector<genstate> states(static_cast<size_t>(jobs), buildstate(base, base));
  for (genstate& g : states) g.threads = jobs > 1 ? 1 : base.threads;
  // Each call writes only maps[k] and its own job's state, so no lock is needed and the order of
  // finishing does not affect the sheet.
  runparallel(jobs, n, [&](int job, int64_t k) {
    genstate& g = states[static_cast<size_t>(job)];
    drawnmap& d = maps[static_cast<size_t>(k)];
    const int32_t seed = settings.seeds[static_cast<size_t>(k)];
    const mapstats s = measureseed(g, seed, table, settings.figures);
    colourpass(g);
    d.lines.push_back("seed " + std::to_string(seed));
    for (statkey key : settings.shown) d.lines.push_back(figuretext(s, key));
    d.w = static_cast<int32_t>(tw);
    d.h = static_cast<int32_t>(th);
    d.rgb.resize(static_cast<size_t>(tw * th * 3));
    const auto& palette = g.maptypes[g.maptype].palette;
    for (int64_t y = 0; y < th; ++y)
      for (int64_t x = 0; x < tw; ++x) {
        // Integer division picks the nearest sample at or before the point and stays inside the
        // map: with mw 112 and tw 128, the last x, 127, reads column 111. The value indexes
        // three-byte palette entries.
        const uint8_t c = g.classmap[static_cast<size_t>((y * mh / th) * mw + x * mw / tw)];
        std::copy_n(palette.begin() + 3 * c, 3, d.rgb.begin() + (y * tw + x) * 3);
      }
  }, stop);
  // A stopped run may leave entries of maps unfilled, so it must end before they are painted.
  if (stop.load()) throw cancelled();

  rgbaimage sheet;
  sheet.width = static_cast<int>(width);
  sheet.height = static_cast<int>(height);
  sheet.rgba.resize(static_cast<size_t>(width * height * 4));
  for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
    std::copy(background.begin(), background.end(), sheet.rgba.begin() + static_cast<int64_t>(i));
    // Opaque alpha is set once here; the minimap copy below writes three bytes per pixel and
    // leaves it alone.
    sheet.rgba[i + 3] = 255;
  }
  for (int64_t k = 0; k < n; ++k) {
    const drawnmap& d = maps[static_cast<size_t>(k)];
    const int64_t left = (k % columns) * cellw, top = (k / columns) * cellh;
    // Centres the minimap in its thumb-high band: a height of 64 in 128 starts 32 pixels lower.
    // The text below ignores this shift, so captions line up across a row.
    const int64_t x0 = left + (cellw - d.w) / 2, y0 = top + pad + (thumb - d.h) / 2;
    for (int64_t y = 0; y < d.h; ++y)
      for (int64_t x = 0; x < d.w; ++x) {
        uint8_t* p = sheet.rgba.data() + ((y0 + y) * width + x0 + x) * 4;
        std::copy_n(d.rgb.begin() + (y * d.w + x) * 3, 3, p);
      }
    for (size_t line = 0; line < d.lines.size(); ++line)
      drawtext(sheet.rgba, width, height, left + pad, top + pad + thumb + pad + static_cast<int64_t>(line) * lineheight,
               d.lines[line], ink);
  }
  return sheet;
}

// Scans for the quoted key without parsing the JSON, so nesting does not matter. A "seed" with no
// colon after it, such as a string value, is passed over.
std::vector<int32_t> seedsfromjson(const std::string& text) {
  std::vector<int32_t> seeds;
  const std::string key = "\"seed\"";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size())) {
    size_t i = at + key.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i >= text.size() || text[i] != ':') continue;
    ++i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v);
    // A value that is no number, or does not fit 32 bits, is skipped without an error.
    if (ec == std::errc()) seeds.push_back(v);
  }
  return seeds;
}

std::vector<int32_t> seedsfromlines(const std::string& text) {
  std::vector<int32_t> seeds;
  size_t start = 0;
  int64_t number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Counts skipped lines too, so the number in the refusal matches the line in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] == '#') continue;
    if (line.compare(i, 5, "seed=") == 0) i += 5;
    else if (line.compare(i, 5, "seed\t") == 0) i += 5;
    int32_t v = 0;
    const auto [stop, ec] = std::from_chars(line.data() + i, line.data() + line.size(), v);
    // The number must end at the line's end or a separator: "12,5" and "12 x" give 12, while
    // "12abc" is refused. One bad line throws away the whole list.
    const bool ends = stop == line.data() + line.size() || *stop == ' ' || *stop == '\t' || *stop == ',';
    if (ec != std::errc() || !ends) throw refusal("Строка " + std::to_string(number) + " не начинается с зерна.");
    seeds.push_back(v);
  }
  return seeds;
}

}  // namespace kv
