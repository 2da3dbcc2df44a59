// The land-rule and shore-rule files: line ends, the form of each rule, its
// values, and what the rules make of every neighbour mask together.
#include <map>

#include "authoring/checkparts.h"
#include "catalogue/typefiles.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

// The class numbers as they stand in the rules. Class 4, obstacle, is also a valid value (see
// classvalue) but needs no name here.
constexpr uint8_t water = 1, land = 2, shore = 3;

// Lines count from 1, and empty ones are kept, so the numbers match what an editor shows.
struct ruleline {
  text content;  // without its line end
  int line = 0;
};

// Reports the line ends the reader cannot use and returns the lines.
std::vector<ruleline> splitrules(const checkctx& c, const std::vector<uint8_t>& bytes,
                                 const std::string& file, const std::string& key) {
  std::vector<ruleline> lines;
  // Returning here also protects bytes.back() below, which needs at least one byte.
  if (bytes.empty()) {
    c.warning(file, 0, key, "the file is empty: the type has no such rules",
              "write one rule per line, each ending with CR LF, or leave out the key");
    return lines;
  }
  int lfonly = 0, firstlfonly = 0, crlines = 0;
  text current;
  int line = 1;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char b = static_cast<char>(bytes[i]);
    // The pair is tested before either byte alone, and the extra step of i skips the LF, which
    // would otherwise count as a second line end.
    if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      lines.push_back({current, line++});
      current.clear();
      ++crlines;
      ++i;
    } else if (b == '\n') {
      if (lfonly++ == 0) firstlfonly = line;
      lines.push_back({current, line++});
      current.clear();
    } else if (b == '\r') {
      c.error(file, line, key, "the line ends with CR alone",
              "end every line with CR LF: after a lone CR the first byte of the next line is lost");
      // A CR as the very last byte leaves the line in current, so the tests after the loop report
      // it as well and it is not returned as a rule.
      if (i + 1 == bytes.size()) break;
      lines.push_back({current, line++});
      current.clear();
    } else {
      current += b;
    }
  }
  if (lfonly > 0)
    c.error(file, firstlfonly, key,
            std::to_string(lfonly) + " of " + std::to_string(lfonly + crlines) +
                " lines end with LF alone (Unix line ends): the reader runs them together and reads " +
                std::to_string(crlines) + " rules",
            "save the file with Windows line ends, CR LF after every line, the last one included");
  // What is left in current had no line end. It is reported but not added to lines, so its form is
  // not checked further.
  if (!current.empty())
    c.error(file, line, key, "the last line " + quotedtext(current) + " has no CR LF and is not read",
            "end the last line with CR LF too");
  if (bytes.back() == '\r')
    c.error(file, line, key, "the file ends in a CR without its LF, and reading it fails",
            "end the last line with CR LF");
  return lines;
}

// Splits "a<sep0>b<sep1>c..." into numbers when every part is decimal digits.
std::optional<std::vector<int64_t>> fields(const text& s, const char* separators) {
  std::vector<int64_t> out;
  size_t pos = 0;
  for (int k = 0;; ++k) {
    // The terminating zero of separators marks the last part, which runs to the end of the text.
    // With "-:;" the line "3-2:2;14" gives 3, 2, 2 and 14.
    const char sep = separators[k];
    const size_t end = sep == '\0' ? s.size() : s.find(sep, pos);
    if (end == text::npos) return std::nullopt;
    const text part = s.substr(pos, end - pos);
    // Nine digits at most keep the value below a thousand million, so stoll cannot overflow. Signs
    // and blanks fail the digit test, and so does a surplus separator, as in "66:2:1" read with
    // ":".
    if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != text::npos)
      return std::nullopt;
    out.push_back(std::stoll(part));
    if (sep == '\0') return out;
    pos = end + 1;
  }
}

bool classvalue(int64_t v) { return v >= 1 && v <= 4; }

std::vector<uint8_t> filebytes(const text& path) {
  infile in(path);
  // The size is tested before reading, so an oversized file is not taken into memory.
  if (in.size() > 16 * 1024 * 1024) throw ioerror("File too large", in.hostname());
  return in.readrest();
}

// Runs one of the loader's own readers on c.report.type, whose tables checkrulemeaning later
// examines. A kverror becomes a finding and a false result; other exceptions pass through.
template <typename Reader>
bool readwith(const checkctx& c, const text& path, const std::string& key, Reader reader) {
  try {
    reader(c.report.type, path, text());
    return true;
  } catch (const kverror& e) {
    c.error(shownpath(path), 0, key, "the loader cannot read the file: " + e.usertext(),
            "mend the problems above; the window and kvrand stop at this file");
    return false;
  }
}

std::string masklist(const std::vector<int>& masks) {
  std::string s;
  for (size_t i = 0; i < masks.size(); ++i) s += (i ? ", " : "") + std::to_string(masks[i]);
  return s;
}

}  // namespace

// Works out what the rules together do with each neighbour mask. The first pass takes the land
// rules, the second gathers the tiles of the shore rules, and the last settles the fate of masks 1
// to 255. Where a mask has several rules the last one counts. Mask 0 gets its line lists but keeps
// its default fate.
std::array<maskcover, 256> shorecoverage(const mapsdbtyp& t) {
  std::array<maskcover, 256> cover{};
  std::array<int, 256> lastresult;
  // -1 means that no land rule names the mask. Results are stored as 0 to 255, so a rule cannot be
  // taken for it.
  lastresult.fill(-1);
  for (int32_t k = 0; k < t.landrulecount && k < ruletablesize; ++k) {
    const size_t i = static_cast<size_t>(k);
    lastresult[t.landmask[i]] = static_cast<uint8_t>(t.landresult[i]);
    cover[t.landmask[i]].landlines.push_back(k + 1);
  }
  std::array<std::vector<uint16_t>, 256> tiles;
  for (int32_t k = 0; k < t.shorerulecount && k < ruletablesize; ++k) {
    const size_t i = static_cast<size_t>(k);
    // Only rules for a shore cell near land, written 3-2:, say anything about the coast.
    if (t.shoreclass[i] != shore || t.shorenear[i] != land) continue;
    tiles[t.shoremask[i]].push_back(t.shoretile[i]);
    cover[t.shoremask[i]].shorelines.push_back(k + 1);
  }
  for (int m = 1; m < 256; ++m) {
    maskcover& mc = cover[static_cast<size_t>(m)];
    const int result = lastresult[static_cast<size_t>(m)];
    const auto& given = tiles[static_cast<size_t>(m)];
    // Land is decided before the tiles are looked at: a cell that becomes land is no longer shore,
    // so its shore rules do not matter.
    if (result == land) {
      mc.fate = maskfate::land;
    } else if (result != -1 && result != water && result != shore) {
      mc.fate = maskfate::other;
    } else if (given.empty() || given.back() == 0) {
      mc.fate = maskfate::fallback;
    } else {
      mc.tile = given.back();
      mc.fate = maskfate::tile;
      // Tiles 14 and 14 leave the fate at tile; 14 and 15 make it a contradiction, with 15 as the
      // tile kept.
      for (uint16_t tile : given)
        if (tile != given.back()) mc.fate = maskfate::contradiction;
    }
  }
  return cover;
}

// The rules of a rule file by lines, with an error when there are more than
// the tables hold.
static std::vector<ruleline> rulelines(const checkctx& c, const text& path, const std::string& file,
                                       const std::string& key) {
  std::vector<ruleline> lines = splitrules(c, filebytes(path), file, key);
  // The error points at the first line past the table. The surplus lines are still returned, so
  // their form is checked too.
  if (lines.size() > static_cast<size_t>(ruletablesize))
    c.error(file, ruletablesize + 1, key,
            "the file holds " + std::to_string(lines.size()) + " rules; those beyond 1025 are dropped",
            "keep to 1025 rules");
  return lines;
}

// Checks the text line by line first, for findings with line numbers, then lets the loader's
// reader fill the tables. The result tells only whether that reader got through; findings on
// single lines do not change it.
bool checklandrules(const checkctx& c, const text& path, const std::string& key) {
  const std::string file = shownpath(path);
  const std::vector<ruleline> lines = rulelines(c, path, file, key);
  for (const ruleline& l : lines) {
    if (l.content.empty()) {
      c.warning(file, l.line, key, "an empty line, read as the rule 0:0",
                "remove empty lines");
      continue;
    }
    const auto f = fields(l.content, ":");
    if (!f) {
      c.error(file, l.line, key, "the line " + quotedtext(l.content) + " is not a land rule",
              "write MASK:CLASS, for example 66:2 (land above and below: the cell becomes land)");
      continue;
    }
    if ((*f)[0] > 255)
      c.error(file, l.line, key, "the mask " + std::to_string((*f)[0]) + " is beyond 255",
              "a mask is the sum of the neighbour values 1 to 128");
    if (!classvalue((*f)[1]))
      c.warning(file, l.line, key, "the result " + std::to_string((*f)[1]) + " is not a terrain class",
                "use 2 to make the cell land (1 water, 3 shore, 4 obstacle)");
  }
  return readwith(c, path, key, readlandrules);
}

// Works as checklandrules does, with four numbers to a rule. The tile test relies on tilecount, so
// that must be in c.report.type before this is called.
bool checkshorerules(const checkctx& c, const text& path, const std::string& key) {
  const std::string file = shownpath(path);
  const std::vector<ruleline> lines = rulelines(c, path, file, key);
  for (const ruleline& l : lines) {
    if (l.content.empty()) {
      c.warning(file, l.line, key, "an empty line, read as the rule 0-0:0;0", "remove empty lines");
      continue;
    }
    const auto f = fields(l.content, "-:;");
    if (!f) {
      c.error(file, l.line, key, "the line " + quotedtext(l.content) + " is not a shore rule",
              "write CLASS-NEAR:MASK;TILE, for example 3-2:2;14 (shore with land above gets tile 14)");
      continue;
    }
    if (!classvalue((*f)[0]) || !classvalue((*f)[1]))
      c.warning(file, l.line, key,
                "the classes " + std::to_string((*f)[0]) + " and " + std::to_string((*f)[1]) +
                    " are not both terrain classes",
                "classes are 1 water, 2 land, 3 shore, 4 obstacle; coast rules start 3-2:");
    if ((*f)[2] > 255)
      c.error(file, l.line, key, "the mask " + std::to_string((*f)[2]) + " is beyond 255",
              "a mask is the sum of the neighbour values 1 to 128");
    const int32_t tilecount = c.report.type.tilecount;
    // A tilecount of zero or less gives nothing to compare with, so the test is skipped. Tiles
    // count from 0: with 300 tiles, 299 is the last that passes.
    if (tilecount > 0 && (*f)[3] >= tilecount)
      c.breaking(file, l.line, key,
              "the tile " + std::to_string((*f)[3]) + " is beyond the sheet's " +
                  std::to_string(tilecount) + " tiles (TileN)",
              "use tiles 0 to " + std::to_string(tilecount - 1) + ", or raise TileN with the sheet");
  }
  return readwith(c, path, key, readshorerules);
}

// Looks at the rules as loaded, not at the text, so both readers must have filled the tables
// first. Entry k is reported as line k + 1, which holds because an empty line is read as a rule as
// well and takes its place in the table.
void checkrulemeaning(const checkctx& c, const text& landpath, const text& shorepath) {
  const mapsdbtyp& t = c.report.type;
  const std::string landfile = shownpath(landpath), shorefile = shownpath(shorepath);
  const std::array<maskcover, 256> cover = shorecoverage(t);

  std::map<int, std::pair<int, int>> firstland;  // mask -> (line, result)
  for (int32_t k = 0; k < t.landrulecount && k < ruletablesize; ++k) {
    const size_t i = static_cast<size_t>(k);
    const int mask = t.landmask[i], result = static_cast<uint8_t>(t.landresult[i]);
    if (mask == 0) {
      c.warning(landfile, k + 1, "", "the rule for mask 0 never matches",
                "only water cells with a land neighbour are looked up; remove the rule");
      continue;
    }
    // try_emplace leaves an existing entry alone, so each repeat is compared with the first line
    // for the mask, not with the one just before it.
    auto [it, fresh] = firstland.try_emplace(mask, k + 1, result);
    if (fresh) continue;
    if (it->second.second == result)
      c.warning(landfile, k + 1, "", "mask " + std::to_string(mask) + " repeats line " +
                                         std::to_string(it->second.first),
                "remove one of them");
    else
      c.warning(landfile, k + 1, "",
                "mask " + std::to_string(mask) + " gives " + std::to_string(result) + " here but " +
                    std::to_string(it->second.second) + " on line " + std::to_string(it->second.first) +
                    "; the last line counts",
                "keep one rule per mask");
  }

  for (int32_t k = 0; k < t.shorerulecount && k < ruletablesize; ++k) {
    const size_t i = static_cast<size_t>(k);
    if (t.shoreclass[i] != shore || t.shorenear[i] != land) continue;
    const int mask = t.shoremask[i];
    const maskcover& mc = cover[static_cast<size_t>(mask)];
    const int line = k + 1;
    // The tests form one chain, so a line gets at most one of these warnings. Mask 0 must come
    // first, since shorecoverage works out no fate for it.
    if (mask == 0) {
      c.warning(shorefile, line, "", "the rule for mask 0 never matches",
                "a shore cell always has a land neighbour; remove the rule");
    } else if (mc.fate == maskfate::land) {
      // A fate of land means at least one land rule names the mask, so back() has an element, and
      // it is the line that decided.
      c.warning(shorefile, line, "",
                "the rule never matches: cells with mask " + std::to_string(mask) +
                    " become land by line " + std::to_string(mc.landlines.back()) + " of " + landfile,
                "remove one of the two rules");
    } else if (t.shoretile[i] == 0) {
      c.warning(shorefile, line, "", "the rule gives tile 0, which means no tile",
                "tile 0 cells get a random water tile; give the coast tile instead");
    } else if (mc.shorelines.size() > 1 && mc.shorelines.front() != line) {
      const bool agree = mc.fate != maskfate::contradiction;
      c.warning(shorefile, line, "",
                "mask " + std::to_string(mask) + (agree ? " is covered twice" : " is covered again with another tile") +
                    " (first on line " + std::to_string(mc.shorelines.front()) + ")" +
                    (agree ? "" : "; the last line counts"),
                "keep one rule per mask");
    }
  }

  std::vector<int> fallback, other;
  for (int m = 1; m < 256; ++m) {
    const maskfate f = cover[static_cast<size_t>(m)].fate;
    if (f == maskfate::fallback) fallback.push_back(m);
    if (f == maskfate::other) other.push_back(m);
  }
  if (!fallback.empty())
    c.warning(shorefile, 0, "",
              std::to_string(fallback.size()) + " neighbour masks have no shore rule, so such coast "
              "cells get a random water tile: " + masklist(fallback),
              "add a rule 3-2:MASK;TILE for each, or a land rule MASK:2 in " + landfile +
                  "; 'kvrand check TYPE --sheet FILE.png' draws them all");
  if (!other.empty())
    c.warning(landfile, 0, "",
              "the land rules give masks " + masklist(other) + " a value that is neither water, land nor shore",
              "use 2 (land) or leave such cells water");
}

}  // namespace kv
