/*
 * Turns the eight generation settings into a fixed-size binary record and back, and moves them
 * between the live state, the preset table and the disk. Loading decodes the .sav files of the
 * randomizer folder into g.presets, and applying copies the entry at g.presetindex over the live
 * settings. Saving runs the other way: the live settings go into the table, then through the byte
 * encoder into a file.
 */
#include "generation/presets.h"

#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

// Lowest byte first, whatever the host's byte order: 258 becomes 2, 1, 0, 0. Going through
// unsigned keeps the bit pattern of a negative value, so -1 becomes four bytes of 255.
void putint(uint8_t* out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t getint(const uint8_t* in) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(in[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

}  // namespace

text presetpath(const genstate& g, const text& name) {
  return g.mapsdir + "randomizer\\" + name + ".sav";
}

std::array<uint8_t, presetfilesize> presetbytes(const presettyp& p) {
  std::array<uint8_t, presetfilesize> b{};
  // This order is the file layout: field i starts at byte 4 * i, so the seed, i = 7, lies at byte
  // 28. presetfrombytes reads the same offsets, so the two must change together.
  const int32_t fields[8] = {p.width,    p.height,   p.islandcount, p.lakecount,
                             p.islandsize, p.lakesize, p.objectcount, p.seed};
  for (int i = 0; i < 8; ++i) putint(b.data() + 4 * i, fields[i]);
  return b;
}

presettyp presetfrombytes(const std::array<uint8_t, presetfilesize>& b) {
  presettyp p;
  p.width = getint(b.data());
  p.height = getint(b.data() + 4);
  p.islandcount = getint(b.data() + 8);
  p.lakecount = getint(b.data() + 12);
  p.islandsize = getint(b.data() + 16);
  p.lakesize = getint(b.data() + 20);
  p.objectcount = getint(b.data() + 24);
  p.seed = getint(b.data() + 28);
  return p;
}

// Names are appended, not replaced, so names[i] belongs to g.presets[i] only if the caller passes
// an empty list.
void loadpresets(genstate& g, std::vector<text>& names) {
  g.presets.resize(presettablesize);
  int32_t count = 0;
  for (const direntry& entry : listdir(g.mapsdir + "randomizer\\*.sav")) {
    if (!entry.archive) continue;  // folders, FIFOs, devices, dangling links
    if (count == maxpresetfiles) break;
    std::array<uint8_t, presetfilesize> bytes{};
    {
      infile in(entry.host);
      in.read(bytes.data(), bytes.size());
    }
    g.presets[count] = presetfrombytes(bytes);
    names.push_back(entry.name.substr(0, entry.name.size() >= 4 ? entry.name.size() - 4 : 0));
    ++count;
  }
  // Without files the table keeps its presettablesize entries. Otherwise one entry stays beyond
  // those loaded: three files leave four entries.
  if (count == 0) return;
  g.presets.resize(count + 1);
}

presettyp currentpreset(const genstate& g) {
  presettyp p;
  p.width = g.mapwidth;
  p.height = g.mapheight;
  p.islandcount = g.islandcount;
  p.lakecount = g.lakecount;
  p.islandsize = g.islandsize;
  p.lakesize = g.lakesize;
  p.objectcount = g.objectcount;
  p.seed = g.seed;
  return p;
}

// The pointer leads into g.presets, so resizing the table can invalidate it.
const presettyp* selectedpreset(const genstate& g) {
  if (g.presetindex < 0 || static_cast<size_t>(g.presetindex) >= g.presets.size()) return nullptr;
  return &g.presets[g.presetindex];
}

bool applypreset(genstate& g) {
  const presettyp* p = selectedpreset(g);
  if (!p) return false;
  g.mapwidth = p->width;
  g.mapheight = p->height;
  g.seed = p->seed;
  g.islandcount = p->islandcount;
  g.lakecount = p->lakecount;
  g.objectcount = p->objectcount;
  g.islandsize = p->islandsize;
  g.lakesize = p->lakesize;
  return true;
}

void checkpresetname(const genstate& g, const text& name) {
  if (!plainfilename(name, ".sav")) throw ioerror("Invalid filename", toutf8(presetpath(g, name)));
}

// The bytes go to a temporary file first, so a failed write leaves the file at path as it was.
void writepreset(const text& path, const presettyp& p) {
  const text temporary = temporarybeside(path, 0);
  const std::array<uint8_t, presetfilesize> bytes = presetbytes(p);
  try {
    writewholefile(temporary, bytes.data(), bytes.size());
    renamefile(temporary, path);
  } catch (const ioerror& e) {
    deletefile(temporary);
    // The user asked for the preset, not for the temporary file.
    throw ioerror(e.what(), hostpath(path).string());
  }
}

void savepreset(genstate& g, int32_t count) {
  if (count < 0) count = 0;
  g.presetindex = count;
  if (g.presets.size() <= static_cast<size_t>(count)) g.presets.resize(count + 1);
  g.presets[count] = currentpreset(g);
  checkpresetname(g, g.mapname);
  writepreset(presetpath(g, g.mapname), g.presets[count]);
}

}  // namespace kv
