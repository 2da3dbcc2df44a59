/*
 * Loads map types from the description files in the randomizer folder. loadmaptypes lists the
 * files, sizes the result and has readmaptype fill one slot per file; that parses the description,
 * applies its entries in file order and stamps the files involved. A type that fails keeps its
 * slot, its names and the reason, and the exception still goes on to the caller, so both the
 * filled list and the error are available. The other functions build on the same data: listednames
 * reads names alone, samenames groups equal ones, typefault words the reason, and typedigest
 * condenses the stamps.
 */
#include "catalogue/maptypes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <exception>

#include "catalogue/parsefile.h"
#include "catalogue/typefiles.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

// Applies one entry of t's description file. listed tells whether t has its
// name from the file already.
void applyentry(const text& mapsdir, mapsdbtyp& t, const parserectyp& e, bool& listed) {
  // Called once per entry in file order, so the last of several equal keys sets a name, number or
  // file name. Keys that match nothing are ignored. The path test stands before each read, so a
  // name that leads out of the maps folder throws before the file is opened.
  const typekeys& k = descriptionkeys();
  const text randomizer = mapsdir + "randomizer\\";
  if (e.key == k.name) {
    t.name = e.value;
    t.listname = e.value;
    listed = true;
  } else if (e.key == k.palette) {
    checkmapsrelative(e.value, 1);
    readpalette(t, randomizer + e.value, mapsdir);
  } else if (e.key == k.landfirst) {
    t.landfirst = e.number;
  } else if (e.key == k.landrange) {
    t.landrange = e.number;
  } else if (e.key == k.waterfirst) {
    t.waterfirst = e.number;
  } else if (e.key == k.waterrange) {
    t.waterrange = e.number;
  } else if (e.key == k.tilecount) {
    t.tilecount = e.number;
  } else if (e.key == k.landrules) {
    checkmapsrelative(e.value, 1);
    readlandrules(t, randomizer + e.value, mapsdir);
  } else if (e.key == k.shorerules) {
    checkmapsrelative(e.value, 1);
    readshorerules(t, randomizer + e.value, mapsdir);
  } else if (e.key == k.blocks) {
    // Copied into saved maps later: refused now, before anyone shares it.
    checkmapsrelative(e.value, 0);
    t.blocksfile = e.value;
  } else if (e.key == k.pass) {
    checkmapsrelative(e.value, 0);
    t.passfile = e.value;
  } else if (e.key == k.obstacles) {
    checkmapsrelative(e.value, 1);
    readobstacles(t, randomizer + e.value, mapsdir);
  }
}

}  // namespace

void checkmapsrelative(const text& name, int depth) {
  // Refusal is an ioerror carrying the name as written, which callers catch to report it or to
  // skip the file.
  auto refuse = [&] { throw ioerror("Invalid filename", toutf8(name)); };
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) refuse();
  // A letter and a colon are refused even without a slash after them: "C:a.bmp" is relative to
  // that drive's current folder, not to the maps folder.
  if (name.size() >= 2 && name[1] == ':') {
    char c = name[0];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) refuse();
  }
  text part;
  // Closes one part of the path. depth is the number of folders below the maps folder: a name adds
  // one, ".." takes one away, and an empty part or "." changes nothing. From depth 1, "..\a.bmp"
  // goes to 0 and then 1 and passes, while "..\..\a.bmp" reaches -1 and is refused.
  auto step = [&] {
    if (part == "..") {
      // Tested at every step and not just at the end, so a path that leaves the maps folder and
      // comes back in is refused as well.
      if (--depth < 0) refuse();
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    part.clear();
  };
  for (char c : name) {
    if (c == '\\' || c == '/') {
      step();
    } else {
      part += c;
    }
  }
  // The last part has no separator after it; without this call a name such as ".." at depth 0
  // would pass.
  step();
}

namespace {

text stemof(const text& nfoname) {
  // Cuts four characters without looking at them, so it is meant for names listed by the *.nfo
  // pattern; a shorter name comes back whole.
  return nfoname.size() >= 4 ? nfoname.substr(0, nfoname.size() - 4) : nfoname;
}

std::string shown(const text& path) { return hostpath(path).string(); }

// The files a description names, where they would be read: its own folder
// for palette, rules and obstacles, the maps folder for the sheet and the
// passability table. Names leading out of the maps folder are left out.
std::vector<std::filesystem::path> namedfiles(const text& mapsdir,
                                              const std::vector<parserectyp>& parselist) {
  const typekeys& k = descriptionkeys();
  std::vector<std::filesystem::path> files;
  // Goes through the parsed entries and not the finished type, so the files are known even when
  // reading one of them failed. A key given twice adds both of its files.
  for (const parserectyp& e : parselist) {
    const bool intypes = e.key == k.palette || e.key == k.landrules || e.key == k.shorerules ||
                         e.key == k.obstacles;
    const bool inmaps = e.key == k.blocks || e.key == k.pass;
    if (!intypes && !inmaps) continue;
    try {
      checkmapsrelative(e.value, intypes ? 1 : 0);
    } catch (const ioerror&) {
      continue;
    }
    files.push_back(hostpath(mapsdir + (intypes ? text("randomizer\\") : text()) + e.value));
  }
  return files;
}

// Numbers of the description that the lenient rule cannot read as written.
void warnnumbers(const text& mapsdir, const text& nfoname, const std::vector<parserectyp>& parselist,
                 std::vector<std::string>& warnings) {
  const typekeys& k = descriptionkeys();
  for (const parserectyp& e : parselist) {
    const bool numeric = e.key == k.landfirst || e.key == k.landrange || e.key == k.waterfirst ||
                         e.key == k.waterrange || e.key == k.tilecount;
    // This is a warning only: the type goes on using e.number, and the text shows that value
    // beside the one written.
    if (numeric && !textnumberfits(e.value))
      warnings.push_back(shown(mapsdir + "randomizer\\" + nfoname) + ": число " + toutf8(e.key) + "=" +
                         toutf8(e.value) + " не умещается в 32 бита и читается как " +
                         std::to_string(e.number) + ".");
  }
}

}  // namespace

std::string typefault(const mapsdbtyp& t, const std::string& what) {
  std::string stem = toutf8(stemof(t.sourcefile));
  // A stem with a space or a quote is put in double quotes so that the command can be typed as
  // shown. The caller's text needs its own full stop, since another sentence is added after it.
  if (stem.find_first_of(" '\"") != std::string::npos) stem = "\"" + stem + "\"";
  return "Тип карты «" + toutf8(t.listname) + "» (" + toutf8(t.sourcefile) + ") " + what +
         " Подробнее: kvrand check " + stem;
}

void readmaptype(const text& mapsdir, const text& nfoname, const std::filesystem::path& host,
                 mapsdbtyp& t, std::vector<std::string>* warnings) {
  // Starts from an empty type, so a slot that is read again keeps nothing from the last time.
  t = mapsdbtyp{};
  t.sourcefile = nfoname;
  std::vector<parserectyp> parselist;
  bool listed = false;
  // The exception is held back so that the stamps and the number warnings below are made for a
  // failed type too; it is thrown again at the end.
  std::exception_ptr failure;
  try {
    parsefile(host, parselist);
    for (const parserectyp& e : parselist) applyentry(mapsdir, t, e, listed);
  } catch (const kverror&) {
    failure = std::current_exception();
  }
  // The description comes first, then the files in the order it names them. typedigest folds the
  // stamps in this order, so a change of order changes the digest.
  std::vector<filestamp> stamps{stampfile(host)};
  for (const std::filesystem::path& file : namedfiles(mapsdir, parselist)) stamps.push_back(stampfile(file));
  if (warnings) warnnumbers(mapsdir, nfoname, parselist, *warnings);
  if (!failure) {
    if (!listed) t.listname = stemof(nfoname);
    t.stamps = std::move(stamps);
    return;
  }
  // Nothing of a type read in part is used: it keeps its names, so that the
  // list shows it in its place, and why it cannot be used.
  t = mapsdbtyp{};
  t.sourcefile = nfoname;
  t.listname = stemof(nfoname);
  // Looks through whatever entries were parsed before the failure, the last name winning as in
  // applyentry; with none, the stem set above remains.
  for (const parserectyp& e : parselist)
    if (e.key == descriptionkeys().name) t.name = t.listname = e.value;
  t.stamps = std::move(stamps);
  try {
    // Thrown again at once only to sort it by its type. The ioerror handler must stand before the
    // general one, or the path of the file would not get into the message.
    std::rethrow_exception(failure);
  } catch (const ioerror& e) {
    t.unusable = typefault(t, "не загружен: файл " + e.path() + " не прочитан (" + e.what() + ").");
  } catch (const kverror& e) {
    t.unusable = typefault(t, "не загружен: " + e.usertext());
  }
  // By now t holds names, stamps and reason, so a caller that catches this can still show the
  // type.
  std::rethrow_exception(failure);
}

std::vector<std::pair<text, text>> listednames(const text& mapsdir) {
  std::vector<std::pair<text, text>> names;
  for (const direntry& d : listdir(mapsdir + "randomizer\\*.nfo")) {
    if (!d.regular) continue;
    std::vector<parserectyp> parselist;
    try {
      // Only the description is parsed; palette, rules and obstacles are not opened, so a type
      // whose other files are bad is still listed here.
      parsefile(d.host, parselist);
    } catch (const kverror&) {
      continue;  // the type is refused at start-up, with its reason
    }
    text name = stemof(d.name);
    for (const parserectyp& e : parselist)
      if (e.key == descriptionkeys().name) name = e.value;
    names.emplace_back(d.name, std::move(name));
  }
  return names;
}

std::vector<std::vector<size_t>> samenames(const std::vector<mapsdbtyp>& maptypes) {
  std::vector<std::vector<size_t>> groups;
  std::vector<bool> grouped(maptypes.size(), false);
  for (size_t a = 0; a < maptypes.size(); ++a) {
    // Already in an earlier group, so it starts none of its own. Names A, B, A, C, B give the
    // groups {0, 2} and {1, 4}; C is alone and is left out.
    if (grouped[a]) continue;
    std::vector<size_t> same{a};
    for (size_t b = a + 1; b < maptypes.size(); ++b)
      if (maptypes[b].listname == maptypes[a].listname) {
        same.push_back(b);
        grouped[b] = true;
      }
    if (same.size() > 1) groups.push_back(std::move(same));
  }
  return groups;
}

void loadmaptypes(const text& mapsdir, std::vector<mapsdbtyp>& maptypes,
                  std::vector<std::string>* warnings) {
  maptypes.clear();
  std::vector<direntry> files;
  std::vector<text> left;
  for (direntry& d : listdir(mapsdir + "randomizer\\*.nfo")) {
    if (!d.regular) continue;  // folders, FIFOs, devices, dangling links
    // Entries that are not regular files are skipped before this test and use up no place under
    // the limit.
    if (files.size() == static_cast<size_t>(maxmaptypes)) {
      left.push_back(d.name);
      continue;
    }
    files.push_back(std::move(d));
  }
  if (warnings && !left.empty())
    warnings->push_back(shown(mapsdir + "randomizer") + ": загружаются только первые " +
                        std::to_string(maxmaptypes) + " файлов описания; не загружены " +
                        std::to_string(left.size()) + ", первый из них " + toutf8(left.front()) + ".");
  // Sized before reading, so maptypes[k] belongs to files[k] and a failed type does not shift the
  // numbers of those after it.
  maptypes.resize(files.size());

  std::exception_ptr first;
  for (size_t k = 0; k < files.size(); ++k) {
    try {
      readmaptype(mapsdir, files[k].name, files[k].host, maptypes[k], warnings);
    } catch (const kverror&) {
      // Only the first failure is kept for the caller, while the loop goes on; the reasons of
      // later ones are in their unusable texts.
      if (!first) first = std::current_exception();
    }
  }
  if (warnings) {
    // Failed types take part too, since readmaptype leaves them a listname.
    for (const std::vector<size_t>& same : samenames(maptypes)) {
      std::string files;
      for (size_t k : same) files += (files.empty() ? "" : ", ") + toutf8(maptypes[k].sourcefile);
      warnings->push_back(shown(mapsdir + "randomizer") + ": у типов " + files + " одно имя «" +
                          toutf8(maptypes[same.front()].listname) +
                          "»: по имени их не различить, выбирайте их по номеру или файлу описания.");
    }
  }
  // Comes after the warnings, so the caller has these and the complete list even when this throws.
  if (first) std::rethrow_exception(first);
}

std::string typedigest(const mapsdbtyp& t) {
  // A 64-bit FNV-1a hash: each byte is XORed in before the multiplication, which wraps modulo 2 to
  // the 64th. It tells versions apart and is no protection against deliberate collisions.
  uint64_t h = 14695981039346656037ull;
  const auto fold = [&h](std::string_view bytes) {
    for (const unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  };
  // Only the file name goes in, in lower case and without its folder, so the same files in another
  // maps folder give the same digest. The zero byte, colon and line end keep neighbouring fields
  // from running together, and a file that is not present counts with the largest size, unlike an
  // empty one with size 0.
  for (const filestamp& s : t.stamps) {
    fold(asciilower(s.host.filename().string()));
    fold(std::string_view("\0", 1));
    fold(std::to_string(s.present ? s.size : UINT64_MAX) + ":" + std::to_string(s.hash) + "\n");
  }
  static const char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  // Writes the lowest four bits at the end and works forward, so the text has the highest digit
  // first and is always 16 characters long: 26 ends in "1a" after fourteen zeros.
  for (size_t i = 0; i < 16; ++i) out[15 - i] = digits[(h >> (4 * i)) & 15];
  return out;
}

}  // namespace kv
