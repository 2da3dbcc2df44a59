#include "app/maptypechoice.h"

#include <charconv>
#include <vector>

#include "platform/errors.h"

namespace kv {
namespace {

std::string loadedlist(const gencatalogue& g) {
  if (g.maptypes.empty()) return "No map types are loaded.";
  std::string list = "Loaded:";
  for (size_t k = 0; k < g.maptypes.size(); ++k)
    list += "\n  " + std::to_string(k) + "  " + toutf8(g.maptypes[k].listname) + "  (" +
            toutf8(g.maptypes[k].sourcefile) + ")";
  return list;
}

text stem(const text& file) {
  const text upper = asciiupper(file);
  return upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".NFO") == 0
             ? upper.substr(0, upper.size() - 4)
             : upper;
}

}  // namespace

uint8_t choosemaptype(const gencatalogue& g, const std::string& utf8) {
  int64_t number = -1;
  const char* begin = utf8.data() + (utf8.size() > 1 && utf8[0] == '+' ? 1 : 0);
  const char* end = utf8.data() + utf8.size();
  auto [stop, ec] = std::from_chars(begin, end, number);
  const bool numeric = begin != end && ec == std::errc() && stop == end;
  if (numeric) {
    // The window keeps its list position in one byte; a number that does not
    // fit names no map type, and must not wrap onto one that exists.
    if (number < 0 || number > 255 || static_cast<uint64_t>(number) >= g.maptypes.size())
      throw refusal("--type " + utf8 + ": no map type is loaded at that number. " + loadedlist(g));
    return static_cast<uint8_t>(number);
  }
  if (const std::optional<text> name = tocp1251(utf8)) {
    // The list name first, then the file's; two types of one name are told
    // apart by number or file, never picked between in silence.
    for (const bool byfile : {false, true}) {
      std::vector<size_t> found;
      for (size_t k = 0; k < g.maptypes.size(); ++k)
        if (byfile ? stem(g.maptypes[k].sourcefile) == stem(*name) : g.maptypes[k].listname == *name)
          found.push_back(k);
      if (found.size() == 1) return static_cast<uint8_t>(found.front());
      if (found.size() > 1) {
        std::string list;
        for (size_t k : found)
          list += "\n  " + std::to_string(k) + "  " + toutf8(g.maptypes[k].listname) + "  (" +
                  toutf8(g.maptypes[k].sourcefile) + ")";
        throw refusal("--type " + utf8 + " names " + std::to_string(found.size()) +
                      " map types; give the list number or the description file instead:" + list);
      }
    }
  }
  throw refusal("--type " + utf8 + ": no map type of that name is loaded. " + loadedlist(g));
}

}  // namespace kv
