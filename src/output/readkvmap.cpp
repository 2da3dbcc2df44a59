#include "output/readkvmap.h"

#include <algorithm>
#include <set>
#include <utility>

#include "output/container.h"
#include "platform/errors.h"
#include "platform/hostfiles.h"
#include "platform/replacejournal.h"
#include "platform/replacingfile.h"
#include "platform/shown.h"

namespace kv {

namespace {

// Folders nested deeper than this, or more entries than this, are no map.
constexpr int maxdepth = 32;
constexpr size_t maxentries = 65536;

const char signature[] = "KorvaneDir";

class parser {
 public:
  parser(kvmapfile& c, const std::string& source) : c_(c), b_(c.bytes), source_(source) {}

  [[noreturn]] void fail(const std::string& why) const {
    throw refusal("Файл «" + shownname(source_) + "» — повреждённый контейнер карты: " + why + ".");
  }

  uint32_t le(uint64_t at, int n) const {
    if (at + static_cast<uint64_t>(n) > b_.size()) fail("запись каталога выходит за конец файла");
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b_[at + static_cast<uint64_t>(i)];
    return v;
  }

  void run() {
    if (b_.size() < 2 * uint64_t{blocksize})
      fail("файл короче заголовка и одного блока каталога (" + std::to_string(b_.size()) +
           " байт)");
    if (le(0, 2) != 0xAAAE || !std::equal(signature, signature + 10, b_.begin() + 15))
      fail("нет заголовка контейнера");
    c_.headerrootfield = le(7, 4);
    const uint32_t rootblock = le(3, 4);
    if (rootblock == 0 || uint64_t{rootblock} * blocksize >= b_.size())
      fail("корневой каталог указывает за пределы файла");
    readfolder(rootblock, 0, text(), 0);
    c_.rootcount = rootcount_;
    checkoverlap();
  }

 private:
  static std::string shown(const text& name) { return "«" + shownname(toutf8(name)) + "»"; }

  void checkname(const text& name, const text& where) const {
    if (name == "." || name == ".." || name.find_first_of(text("\\/:\0", 4)) != text::npos)
      fail("имя " + shown(name) + " в каталоге " + shown(where.empty() ? "\\" : where) +
           " не простое имя файла");
  }

  // One directory: entries back to back from its first block, ending at a zero
  // name length, at the block where its first content begins, or at the end
  // of the file. The whole directory is read before any of its subfolders,
  // and each subfolder's entries are listed right behind it, as a depth-first
  // walk lists them: entries are appended once, never moved.
  void readfolder(uint32_t block, uint32_t parentblock, const text& prefix, int depth) {
    if (depth > maxdepth) fail("папки вложены глубже " + std::to_string(maxdepth) + " уровней");
    if (!visited_.insert(block).second)
      fail("каталог в блоке " + std::to_string(block) + " встречается дважды (петля)");
    uint64_t pos = uint64_t{block} * blocksize;
    uint64_t contentstart = b_.size();
    std::vector<kvmapentry> own;
    std::set<text> seen;
    bool first = true;
    while (pos < b_.size() && pos < contentstart) {
      const uint8_t n = b_[pos];
      if (n == 0) break;
      if (pos + n + 19 > b_.size()) fail("запись каталога выходит за конец файла");
      kvmapentry e;
      e.offset = pos;
      e.name.assign(reinterpret_cast<const char*>(b_.data() + pos + 1), n);
      e.flags = static_cast<uint16_t>(le(pos + 1 + n, 2));
      e.startblock = le(pos + 3 + n, 4);
      e.size = le(pos + 7 + n, 4);
      pos += n + 19;
      const bool parentlink = (e.flags & flagparent) != 0;
      if (first && depth > 0 && !parentlink)
        fail("каталог " + shown(prefix) + " не начинается ссылкой на родительскую папку");
      if (parentlink) {
        // The parent link stands first in a subfolder's directory and points
        // back at the directory that holds the subfolder.
        if (!first || depth == 0 || e.name != ".." || e.startblock != parentblock)
          fail("ссылка на родительскую папку в каталоге " + shown(prefix) + " неверна");
        first = false;
        continue;
      }
      first = false;
      checkname(e.name, prefix);
      if (!seen.insert(asciilower(e.name)).second)
        fail("имя " + shown(e.name) + " встречается в каталоге дважды");
      e.folder = (e.flags & flagfolder) != 0;
      e.depth = depth;
      e.path = prefix.empty() ? e.name : prefix + "\\" + e.name;
      const uint64_t start = uint64_t{e.startblock} * blocksize;
      if (e.startblock == 0 || start > b_.size() || (e.folder && start >= b_.size()))
        fail("запись " + shown(e.path) + " указывает за пределы файла");
      if (e.folder) {
        if (e.size != 0) fail("папка " + shown(e.path) + " с ненулевым размером");
      } else {
        if (start + e.size > b_.size())
          fail("файл " + shown(e.path) + " (" + std::to_string(e.size) +
               " байт) выходит за конец файла");
        if (e.size > 0) ranges_.push_back({start, start + e.size, e.path});
      }
      contentstart = std::min(contentstart, start);
      if (depth == 0) ++rootcount_;
      if (++count_ > maxentries) fail("слишком много записей");
      own.push_back(std::move(e));
    }
    if (depth > 0 && first)
      fail("каталог " + shown(prefix) + " не начинается ссылкой на родительскую папку");
    for (kvmapentry& e : own) {
      const bool folder = e.folder;
      const uint32_t start = e.startblock;
      const text path = folder ? e.path : text();
      c_.entries.push_back(std::move(e));
      if (folder) readfolder(start, block, path, depth + 1);
    }
  }

  // Two files sharing bytes would let a small container extract to a large tree.
  void checkoverlap() {
    std::sort(ranges_.begin(), ranges_.end());
    for (size_t i = 0; i < ranges_.size(); ++i) {
      if (ranges_[i].begin < blocksize) fail("файл " + shown(ranges_[i].path) + " лежит в заголовке");
      if (i > 0 && ranges_[i].begin < ranges_[i - 1].end)
        fail("файлы " + shown(ranges_[i - 1].path) + " и " + shown(ranges_[i].path) +
             " перекрываются");
    }
  }

  struct range {
    uint64_t begin, end;
    text path;
    bool operator<(const range& o) const { return begin < o.begin; }
  };

  kvmapfile& c_;
  const std::vector<uint8_t>& b_;
  std::string source_;
  std::set<uint32_t> visited_;
  std::vector<range> ranges_;
  uint32_t rootcount_ = 0;
  size_t count_ = 0;  // entries read so far, listed or waiting to be
};

}  // namespace

kvmapfile parsekvmap(std::vector<uint8_t> bytes, const std::string& source) {
  kvmapfile c;
  c.bytes = std::move(bytes);
  parser(c, source).run();
  return c;
}

kvmapfile readkvmap(const std::filesystem::path& path) {
  return parsekvmap(readhostfile(path, maxcontainerbytes), path.string());
}

std::vector<uint8_t> entrydata(const kvmapfile& c, const kvmapentry& e) {
  if (e.folder) return {};
  const auto start = c.bytes.begin() + static_cast<long>(uint64_t{e.startblock} * blocksize);
  return std::vector<uint8_t>(start, start + static_cast<long>(e.size));
}

const kvmapentry* findentry(const kvmapfile& c, const text& path) {
  const text wanted = asciilower(path);
  for (const kvmapentry& e : c.entries)
    if (asciilower(e.path) == wanted) return &e;
  return nullptr;
}

std::vector<std::filesystem::path> extractkvmap(const kvmapfile& c,
                                                const std::filesystem::path& folder) {
  // Every name is checked before anything is written: a name the file system
  // cannot take stops the extraction with nothing written.
  std::vector<std::filesystem::path> targets;
  targets.reserve(c.entries.size());
  for (const kvmapentry& e : c.entries) {
    std::filesystem::path target = folder;
    text part;
    // The path's names were checked: none is empty, ".", ".." or holds a separator.
    for (char ch : e.path + "\\") {
      if (ch != '\\') {
        part += ch;
        continue;
      }
      // A file under the program's own names could later be taken for a
      // killed run's leftover and moved or deleted, or move the user's files.
      checkunreserved(part, (target / toutf8(part)).string());
      target /= toutf8(part);
      part.clear();
    }
    checktargetname(target, naming::user);
    targets.push_back(std::move(target));
  }
  makehostfolder(folder);
  for (size_t i = 0; i < targets.size(); ++i) {
    const kvmapentry& e = c.entries[i];
    if (e.folder) {
      makehostfolder(targets[i]);
    } else {
      const std::vector<uint8_t> data = entrydata(c, e);
      writehostfile(targets[i], data.data(), data.size());
    }
  }
  return targets;
}

}  // namespace kv
