// The files that make a map type, read and written side by side: the
// description file's keys, the palette file, the land-rule and shore-rule
// files and the obstacle file. The tile sheet is in output/tilesheet.h.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/maptype.h"
#include "platform/text.h"

namespace kv {

// Every reader below refuses a file bigger than maxsmallfile. With within
// given, a file that does not lie inside that folder once its links are
// resolved is "Invalid filename": the text of a name cannot tell where a
// linked folder leads.

// The keys of a description file, in Windows-1251. Letter case counts.
struct typekeys {
  text name;        // "Имя": the name the map-type list shows
  text palette;     // "Палитра": palette file, under "randomizer\"
  text landfirst;   // "НЗБ", "ДЗБ": the plain land tiles, first and count
  text landrange;
  text waterfirst;  // "НВБ", "ДВБ": the plain water tiles, first and count
  text waterrange;
  text tilecount;   // "TileN": tiles in the sheet
  text landrules;   // "Землеправ": land-rule file, under "randomizer\"
  text shorerules;  // "Берег": shore-rule file, under "randomizer\"
  text blocks;      // "Блоки": the tile sheet, under the maps folder
  text pass;        // "Проходимость": the passability table, under the maps folder
  text obstacles;   // "Препятствия": obstacle file, under "randomizer\"
};
const typekeys& descriptionkeys();

// Palette file: 8 minimap colours, then 256 x (red, green, blue). A file
// shorter than 776 bytes throws ioerror and changes nothing.
void readpalette(mapsdbtyp& t, const text& path, const text& within = text());
std::vector<uint8_t> palettefile(const mapsdbtyp& t);

// Land-rule file: lines "mask:result". Shore-rule file: lines
// "class-near:mask;tile". Each rule ends with CR LF; rules beyond the
// tables' room are read and dropped. The writers give the text lines.
void readlandrules(mapsdbtyp& t, const text& path, const text& within = text());
void readshorerules(mapsdbtyp& t, const text& path, const text& within = text());
std::vector<text> landrulelines(const mapsdbtyp& t);
std::vector<text> shorerulelines(const mapsdbtyp& t);

// Obstacle file: a 16-bit count, then per obstacle its 16-bit width and
// height and its tiles row by row from the top. Applied only when read whole.
void readobstacles(mapsdbtyp& t, const text& path, const text& within = text());
std::vector<uint8_t> obstaclefile(const mapsdbtyp& t);

// The names a description file gives the files of its type.
struct typefilenames {
  text palette, landrules, shorerules, obstacles;  // under "randomizer\"
};

// The lines of a description file that describes t completely: its name,
// the tile ranges and count, and the files (t.blocksfile and t.passfile for
// the sheet and the passability table).
std::vector<text> descriptionlines(const mapsdbtyp& t, const typefilenames& files);

// Writes t as a description file mapsdir + "randomizer\" + stem + ".nfo" with
// the palette, rule and obstacle files beside it, named stem + ".pal",
// ".land", ".shore" and ".obs". The tile sheet and passability table are
// the caller's.
void writemaptype(const text& mapsdir, const text& stem, const mapsdbtyp& t);

}  // namespace kv
