/*
 * Turns a typeplan into the seven files of a map type and writes them below the maps folder.
 * plannedfiles checks the plan, has planrecord build one mapsdbtyp, and renders the palette, rule
 * and obstacle files from that record so that they agree; the sheet, passability table and
 * description come straight from the plan. writeplannedfiles has all the bytes ready and its
 * refusals behind it before it creates a folder or stages a file. checktypetiles stands apart:
 * nothing here calls it, so the caller must ask it.
 */
#include "authoring/maketype.h"

#include "catalogue/maptypes.h"

#include "authoring/coastmodel.h"
#include "catalogue/typefiles.h"
#include "output/staging.h"
#include "output/tilesheet.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace kv {
namespace {

constexpr uint8_t landclass = 2, shoreclass = 3;
constexpr size_t tilebytes = size_t{sheetrowbytes} * tileside;  // one row of ten tiles

// The last line gets its CR LF too: the rule checks in rulecheck.cpp report a last line without
// one as not read.
std::vector<uint8_t> textbytes(const std::vector<text>& lines) {
  std::vector<uint8_t> out;
  for (const text& l : lines) {
    out.insert(out.end(), l.begin(), l.end());
    out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}

// The description file: the comments, then every key, with a note on the
// numbers and the palette that tells an author what each is.
std::vector<text> descriptiontext(const typeplan& p) {
  const typekeys& k = descriptionkeys();
  std::vector<text> lines;
  for (const text& c : p.comments) lines.push_back("// " + c);
  const text pad(18, ' ');
  lines.push_back(k.name + "=" + p.name);
  lines.push_back(k.palette + "=" + p.stem + ".pal         " + w1251("{цвета миникарты и палитра}"));
  lines.push_back(k.landfirst + "=" + numtext(p.landfirst) + pad + w1251("{первый блок суши}"));
  lines.push_back(k.landrange + "=" + numtext(p.landcount) + pad + w1251("{блоков суши}"));
  lines.push_back(k.waterfirst + "=" + numtext(p.waterfirst) + pad + w1251("{первый блок воды}"));
  lines.push_back(k.waterrange + "=" + numtext(p.watercount) + pad + w1251("{блоков воды}"));
  lines.push_back(k.tilecount + "=" + numtext(p.tilecount()) + "               " + w1251("{блоков в листе}"));
  lines.push_back(k.landrules + "=" + p.stem + ".land");
  lines.push_back(k.shorerules + "=" + p.stem + ".shore");
  lines.push_back(k.blocks + "=" + p.stem + "\\blocks.bmp");
  lines.push_back(k.pass + "=" + p.stem + "\\pass.dat");
  lines.push_back(k.obstacles + "=" + p.stem + ".obs");
  return lines;
}

[[noreturn]] void refuse(const std::string& why) { throw refusal(why); }

}  // namespace

int32_t typeplan::tilecount() const {
  // The division drops an incomplete row: 81,920 bytes at 40,960 a row of tiles give 2 rows, so 20
  // tiles. checkplan refuses such a remainder separately.
  return static_cast<int32_t>(pixels.size() / tilebytes * sheetcolumns);
}

void checktypetiles(int64_t tiles, bool force) {
  if (force || tiles <= largesttypetiles) return;
  // Rounds up to whole rows of tiles: 5000 tiles take 500 rows of 40,960 bytes, 20,480,000 in all,
  // which the shift by 20 shows as 19.
  const int64_t sheetbytes = (tiles + sheetcolumns - 1) / sheetcolumns * tileside * sheetrowbytes;
  throw refusal("Тип вышел бы из " + std::to_string(tiles) + " тайлов, лист блоков " +
                std::to_string(sheetbytes >> 20) + " МБ; тип больше чем из " + std::to_string(largesttypetiles) +
                " тайлов делается только с --force.");
}

void checkplan(const typeplan& p) {
  const int32_t n = p.tilecount();
  if (p.pixels.empty() || p.pixels.size() % tilebytes != 0)
    refuse("Лист блоков должен быть 640 точек в ширину и целым числом рядов по 64 точки.");
  // The sum is taken in 64 bits so that a huge first or count cannot wrap round and pass. With n =
  // 20, a run of 14 fits from tile 6 (6 + 14 = 20) but not from 7.
  auto inside = [&](int32_t first, int32_t count) {
    return first >= 0 && count >= 1 && int64_t{first} + count <= n;
  };
  if (!inside(p.waterfirst, p.watercount)) refuse("Блоки воды выходят за лист блоков.");
  if (!inside(p.landfirst, p.landcount)) refuse("Блоки суши выходят за лист блоков.");
  if (!inside(p.coastfirst, static_cast<int32_t>(coastpatterns().size())))
    refuse("14 блоков берега выходят за лист блоков.");
  for (const obstyp& o : p.obstacles) {
    // The width is widened before the multiplication, so the product is not limited to int.
    if (o.width < 1 || o.height < 1 || o.tiles.size() != static_cast<size_t>(o.width) * o.height)
      refuse("Препятствие без клеток или с неполным набором блоков.");
    for (uint16_t t : o.tiles)
      if (t >= n) refuse("Блок препятствия " + std::to_string(t) + " выходит за лист блоков.");
  }
  if (p.passable.size() != static_cast<size_t>(n))
    refuse("Таблица проходимости должна иметь по байту на каждый из " + std::to_string(n) + " блоков.");
  // The stem becomes both a file name and a folder name below the maps folder, so a separator,
  // drive colon or dot would lead the paths elsewhere.
  if (p.stem.empty() || p.stem.find_first_of("\\/:.") != text::npos)
    refuse("Имя файлов типа должно быть простым именем без точек и косых черт.");
}

mapsdbtyp planrecord(const typeplan& p) {
  mapsdbtyp t;
  t.name = p.name;
  t.listname = p.name;
  t.palette = p.palette;
  t.minicolors = p.minicolors;
  t.landfirst = p.landfirst;
  t.landrange = p.landcount;
  t.waterfirst = p.waterfirst;
  t.waterrange = p.watercount;
  t.tilecount = p.tilecount();
  t.blocksfile = p.stem + "\\blocks.bmp";
  t.passfile = p.stem + "\\pass.dat";
  const std::vector<int> patterns = coastpatterns();
  for (const maskrule& r : landrulemasks()) {
    // The count serves as the next free index and is raised in the same step, so it ends as the
    // number of rules stored.
    const auto k = static_cast<size_t>(t.landrulecount++);
    t.landmask[k] = static_cast<uint8_t>(r.mask);
    t.landresult[k] = landclass;
  }
  for (const maskrule& r : shorerulemasks()) {
    // The shift binds tighter than the &: nocoast = 32 has bit 5 set, so the rules whose corners
    // are 5 are left out.
    if (p.nocoast >> r.corners & 1) continue;
    // The coast tiles lie in the order of coastpatterns(), so the position of the pattern there is
    // the offset from coastfirst: position 3 with coastfirst 20 gives tile 23. The search has no
    // end test, so every corners value that gets this far must occur in the list.
    size_t c = 0;
    while (patterns[c] != r.corners) ++c;
    const auto k = static_cast<size_t>(t.shorerulecount++);
    t.shoreclass[k] = shoreclass;
    t.shorenear[k] = landclass;
    t.shoremask[k] = static_cast<uint8_t>(r.mask);
    t.shoretile[k] = static_cast<uint16_t>(p.coastfirst + static_cast<int32_t>(c));
  }
  t.obstacles = p.obstacles;
  t.obstaclecount = static_cast<int32_t>(p.obstacles.size());
  return t;
}

std::vector<typefile> plannedfiles(const typeplan& p) {
  // Comes first because planrecord narrows tile numbers to 16 bits and does not test the ranges
  // itself.
  checkplan(p);
  const mapsdbtyp t = planrecord(p);
  const std::string stem = toutf8(p.stem);
  const std::string types = "randomizer/";
  return {
      {types + stem + ".pal", palettefile(t)},
      {types + stem + ".land", textbytes(landrulelines(t))},
      {types + stem + ".shore", textbytes(shorerulelines(t))},
      {types + stem + ".obs", obstaclefile(t)},
      {stem + "/blocks.bmp", tilesheetfile(p.pixels, p.palette)},
      {stem + "/pass.dat", p.passable},
      {types + stem + ".nfo", textbytes(descriptiontext(p))},
  };
}

std::vector<text> writeplannedfiles(const text& mapsdir, const typeplan& p, bool replace) {
  const std::vector<typefile> files = plannedfiles(p);
  // A second type of the same name could be chosen by name no longer.
  if (!replace) {
    // The type's own description file is exempt from the name test, in whatever letter case it is
    // listed. If it is there already, the file test below answers for it.
    const text own = asciilower(p.stem + ".nfo");
    for (const auto& [file, name] : listednames(mapsdir))
      if (name == p.name && asciilower(file) != own)
        refuse("Тип карты с именем «" + toutf8(p.name) + "» уже есть (maps/randomizer/" + toutf8(file) +
               "), ничего не записано: дайте новому типу другое имя (--force запишет его всё равно).");
  }
  std::vector<text> paths;
  std::string existing;
  for (const typefile& f : files) {
    // Planned paths are UTF-8 with forward slashes; the file functions here take Windows-1251 text
    // with backslashes.
    text path = mapsdir + tocp1251lossy(f.path);
    for (char& c : path)
      if (c == '/') c = '\\';
    // Collects all the clashes before refusing, so the user sees the full list at once.
    if (!replace && fileexists(path)) existing += "\n  maps/" + f.path;
    paths.push_back(std::move(path));
  }
  // Another type's files (a bundled one, the user's own) are never replaced
  // unasked: maps saved with that type would then draw with these tiles.
  if (!existing.empty())
    refuse("Файлы типа карты уже есть, ничего не записано (--force заменит их):" + existing);
  makefolders(mapsdir + "randomizer");
  makefolders(mapsdir + p.stem);
  staging stage;
  // paths and files run in parallel, one path for each file in the same order. Everything is
  // staged before the single commit.
  for (size_t i = 0; i < files.size(); ++i) stage.stage(paths[i]).write(files[i].bytes.data(), files[i].bytes.size());
  return stage.commit();
}

}  // namespace kv
