#include "output/container.h"

#include <algorithm>
#include <cerrno>

#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/replacejournal.h"

namespace kv {
namespace {

constexpr uint32_t entryoverhead = 19;  // namelen + flags + startblock + fsize + reserved + end byte
constexpr uint32_t parentlinksize = 2 + entryoverhead;

uint32_t entriessize(const std::vector<packentry>& entries) {
  uint32_t size = 0;
  for (const packentry& e : entries)
    size += static_cast<uint32_t>(e.entry.name.size()) + entryoverhead;
  return size;
}

uint16_t entryflags(const direntry& e) {
  uint16_t flags = 0;
  if (e.regular) flags |= flagarchive;  // the attribute Windows gives every file written
  if (e.hidden) flags |= flaghidden;
  if (e.folder) flags |= flagfolder;
  return flags;
}

}  // namespace

// One listing rule for a folder on disk and for pieces joining it: the
// pieces list as the files they would be once written there, in the place
// the listing's order gives them.
std::vector<packentry> packlisting(const text& folder, const std::vector<streampiece>& pieces) {
  std::vector<packentry> entries;
  for (direntry& e : listdir(folder + "\\*.*")) entries.push_back({std::move(e), nullptr});
  for (const streampiece& p : pieces) {
    // Writing the piece into the folder would meet this entry instead.
    for (const packentry& e : entries)
      if (!e.piece && w1251upper(e.entry.name) == w1251upper(p.name))
        throwioerror(EACCES, e.entry.host.string());
    entries.push_back({newfileentry(p.name, p.size), &p});
  }
  std::sort(entries.begin(), entries.end(), [](const packentry& a, const packentry& b) {
    return listsbefore(a.entry.name, b.entry.name);
  });
  return entries;
}

uint32_t dirsize(const text& folder) { return entriessize(packlisting(folder)); }

void writeheader(packstate& s) {
  std::vector<uint8_t> header;
  header.reserve(blocksize);
  putu16(header, 0xAAAE);
  header.push_back(0);
  putu32(header, 1);  // the root directory's block
  putu32(header, s.rootcount / 16 + 1);
  putu32(header, 0);
  for (char c : text("KorvaneDir")) header.push_back(static_cast<uint8_t>(c));
  header.resize(blocksize, 0);
  s.file.write(header);
}

void writeentry(packstate& s, dirtyp entry) {
  std::vector<uint8_t> bytes;
  text name = entry.fname;
  name.resize(entry.namelen, 0);
  bytes.push_back(entry.namelen);
  bytes.insert(bytes.end(), name.begin(), name.end());
  putu16(bytes, entry.flags);
  putu32(bytes, entry.startblock);
  putu32(bytes, entry.fsize);
  bytes.insert(bytes.end(), entry.reserved.begin(), entry.reserved.end());
  putu16(bytes, entry.reserved16);
  bytes.push_back(entry.endbyte);
  s.file.write(bytes);
}

void writefiledata(packstate& s, const text& path) {
  // A chunk at a time: a full map carries the whole tile sheet.
  writepiecedata(s, copiedpiece(text(), path, s.root));
}

void writepiecedata(packstate& s, const streampiece& piece) {
  chunkout out(s.file);
  putpiece(piece, out);
  const uint64_t tail = piece.size % blocksize;
  if (tail != 0) out.zeros(blocksize - tail);
  out.flush();
  s.curblock += static_cast<uint32_t>((piece.size + blocksize - 1) / blocksize);
}

void writefolder(packstate& s, const text& folder, uint32_t parentblock,
                 const std::vector<streampiece>& pieces) {
  const uint32_t own = s.curblock;
  // One listing serves both the size of the directory area and its entries,
  // so the area always holds exactly the entries written into it.
  const std::vector<packentry> entries = packlisting(folder, pieces);
  const uint32_t size = entriessize(entries) + (parentblock != 0 ? parentlinksize : 0);

  uint64_t dirpos = s.file.tell();
  const uint32_t blocks = std::max<uint32_t>(1, (size + blocksize - 1) / blocksize);
  s.file.write(std::vector<uint8_t>(size_t{blocks} * blocksize, 0));
  uint64_t datapos = s.file.tell();
  s.curblock = static_cast<uint32_t>(datapos / blocksize);

  auto putentry = [&](const dirtyp& e) {
    s.file.seek(dirpos);
    writeentry(s, e);
    dirpos = s.file.tell();
    s.file.seek(datapos);
  };

  if (parentblock != 0) {
    dirtyp link;
    link.namelen = 2;
    link.fname = "..";
    link.flags = flagfolder | flagparent;
    link.startblock = parentblock;
    putentry(link);
  }

  for (const packentry& item : entries) {
    const direntry& e = item.entry;
    const text path = folder + "\\" + e.name;
    if (e.name.size() > 255) throw ioerror("Invalid filename", e.host.string());
    // A leftover under the program's own names belongs in no map.
    checkunreserved(e.name, e.host.string());
    // A link to a folder could lead back up into the folder packed and never
    // end; one out of it would put a stranger's file into a shared map. A
    // dangling link fails below as the missing file it is.
    if (e.link && !s.root.empty() && (e.folder || (e.regular && !resolvesinside(e.host, s.root))))
      throw ioerror("Invalid filename", e.host.string());
    dirtyp entry;
    entry.namelen = static_cast<uint8_t>(e.name.size());
    entry.fname = asciilower(e.name);
    entry.flags = entryflags(e);
    entry.fsize = e.folder ? 0 : static_cast<uint32_t>(e.size);
    entry.startblock = s.curblock;
    if (parentblock == 0) ++s.rootcount;
    putentry(entry);
    if (item.piece)
      writepiecedata(s, *item.piece);
    else if (e.folder)
      writefolder(s, path, own);
    else
      writefiledata(s, path);
    datapos = s.file.tell();
  }
}

void packfolder(const text& folder, const text& outpath, const std::vector<streampiece>& pieces) {
  if (!folderexists(folder)) throw ioerror("Invalid filename", hostpath(folder).string());
  outfile out(outpath);
  packfolder(folder, out, pieces);
  out.close();
}

void packfolder(const text& folder, outfile& out, const std::vector<streampiece>& pieces) {
  if (!folderexists(folder)) throw ioerror("Invalid filename", hostpath(folder).string());
  packstate s{out, 0, 0, folder};
  s.rootcount = 0;
  writeheader(s);  // reserves block 0; rewritten once rootcount is known
  s.curblock = 1;
  writefolder(s, folder, 0, pieces);
  const uint64_t end = out.tell();
  out.seek(0);
  writeheader(s);
  out.seek(end);
}

}  // namespace kv
