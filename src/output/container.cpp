#include "output/container.h"

#include <algorithm>

#include "platform/bytes.h"
#include "platform/errors.h"

namespace kv {
namespace {

constexpr uint32_t entryoverhead = 19;  // namelen + flags + startblock + fsize + reserved + end byte
constexpr uint32_t parentlinksize = 2 + entryoverhead;

// Every entry of a folder, whatever its attributes, in listing order.
std::vector<direntry> listfolder(const text& folder) { return listdir(folder + "\\*.*"); }

uint32_t entriessize(const std::vector<direntry>& entries) {
  uint32_t size = 0;
  for (const direntry& e : entries) size += static_cast<uint32_t>(e.name.size()) + entryoverhead;
  return size;
}

uint16_t entryflags(const direntry& e) {
  uint16_t flags = 0;
  if (e.archive) flags |= flagarchive;
  if (e.hidden) flags |= flaghidden;
  if (e.system) flags |= flagsystem;
  if (e.folder) flags |= flagfolder;
  return flags;
}

}  // namespace

uint32_t dirsize(const text& folder) { return entriessize(listfolder(folder)); }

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
  infile in(path);
  if (!s.root.empty()) in.confine(s.root);
  // A chunk at a time: a full map carries the whole tile sheet.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(in.size(), 1u << 20)));
  while (!in.eof()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), in.size() - in.pos()));
    in.read(chunk.data(), n);
    s.file.write(chunk.data(), n);
  }
  const uint64_t size = in.size();
  const uint64_t tail = size % blocksize;
  if (tail != 0) s.file.write(std::vector<uint8_t>(static_cast<size_t>(blocksize - tail), 0));
  s.curblock += static_cast<uint32_t>((size + blocksize - 1) / blocksize);
}

void writefolder(packstate& s, const text& folder, uint32_t parentblock) {
  const uint32_t own = s.curblock;
  // One listing serves both the size of the directory area and its entries,
  // so the area always holds exactly the entries written into it.
  const std::vector<direntry> entries = listfolder(folder);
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

  for (const direntry& e : entries) {
    const text path = folder + "\\" + e.name;
    if (e.name.size() > 255) throw ioerror("Invalid filename", e.host.string());
    // A link to a folder could lead back up into the folder packed and never
    // end; one out of it would put a stranger's file into a shared map. A
    // dangling link fails below as the missing file it is.
    if (e.link && !s.root.empty() && (e.folder || (e.archive && !resolvesinside(e.host, s.root))))
      throw ioerror("Invalid filename", e.host.string());
    dirtyp entry;
    entry.namelen = static_cast<uint8_t>(e.name.size());
    entry.fname = asciilower(e.name);
    entry.flags = entryflags(e);
    entry.fsize = e.folder ? 0 : static_cast<uint32_t>(e.size);
    entry.startblock = s.curblock;
    if (parentblock == 0) ++s.rootcount;
    putentry(entry);
    if (e.folder)
      writefolder(s, path, own);
    else
      writefiledata(s, path);
    datapos = s.file.tell();
  }
}

void packfolder(const text& folder, const text& outpath) {
  if (!folderexists(folder)) throw ioerror("Invalid filename", hostpath(folder).string());
  outfile out(outpath);
  packstate s{out, 0, 0, folder};
  s.rootcount = 0;
  writeheader(s);  // reserves block 0; rewritten once rootcount is known
  s.curblock = 1;
  writefolder(s, folder, 0);
  const uint64_t end = out.tell();
  out.seek(0);
  writeheader(s);
  out.seek(end);
  out.close();
}

}  // namespace kv
