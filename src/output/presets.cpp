/*
 * Moves parameter presets between the settings in g, the table g.presets and the preset files. The
 * rows of numericsettings() drive each conversion: a row with a presetfield ties a setting to a
 * preset member and a slot in the file, and other rows are skipped. Saving goes from settings to
 * table entry to file, loading from file to table, and applypreset from table to settings.
 */
#include "output/presets.h"

#include "generation/settings.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/replacingfile.h"

namespace kv {

text presetpath(const gensettings& g, const text& name) {
  return g.mapsdir + "randomizer\\" + name + ".sav";
}

std::array<uint8_t, presetfilesize> presetbytes(const presettyp& p) {
  std::array<uint8_t, presetfilesize> b{};
  // Slot 3 fills bytes 12 to 15; a slot must stay below 8 to fit the 32 bytes. Bytes that no row
  // claims stay zero.
  for (const settingrow& r : numericsettings())
    if (r.presetfield) setu32(b.data() + 4 * r.presetslot, static_cast<uint32_t>(p.*r.presetfield));
  return b;
}

presettyp presetfrombytes(const std::array<uint8_t, presetfilesize>& b) {
  presettyp p;
  for (const settingrow& r : numericsettings())
    if (r.presetfield) p.*r.presetfield = static_cast<int32_t>(getu32(b.data() + 4 * r.presetslot));
  return p;
}

void loadpresets(genstate& g, std::vector<text>& names) {
  g.presets.resize(presettablesize);
  int32_t count = 0;
  for (const direntry& entry : listdir(g.mapsdir + "randomizer\\*.sav")) {
    if (!entry.regular) continue;  // folders, FIFOs, devices, dangling links
    // Files fill entries 0 to 253 at most, which keeps entry 254 spare.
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
  // With no file read the table keeps all its entries.
  if (count == 0) return;
  // Three files leave four entries, index 3 being the spare.
  g.presets.resize(count + 1);
}

presettyp currentpreset(const gensettings& g) {
  presettyp p;
  for (const settingrow& r : numericsettings())
    if (r.presetfield) p.*r.presetfield = g.*r.member;
  return p;
}

const presettyp* selectedpreset(const genstate& g) {
  // The bound is the table's size, not the number of files, so the spare entry can be selected
  // too.
  if (g.presetindex < 0 || static_cast<size_t>(g.presetindex) >= g.presets.size()) return nullptr;
  return &g.presets[g.presetindex];
}

bool applypreset(genstate& g) {
  const presettyp* p = selectedpreset(g);
  if (!p) return false;
  for (const settingrow& r : numericsettings())
    if (r.presetfield) g.*r.member = p->*r.presetfield;
  return true;
}

void writepreset(const text& path, const presettyp& p) {
  const std::array<uint8_t, presetfilesize> bytes = presetbytes(p);
  replacingfile out(hostpath(path));
  out.file().write(bytes.data(), bytes.size());
  out.commit();
}

void savepreset(genstate& g, int32_t count) {
  if (count < 0) count = 0;
  g.presetindex = count;
  if (g.presets.size() <= static_cast<size_t>(count)) g.presets.resize(count + 1);
  g.presets[count] = currentpreset(g);
  // The name is checked before anything is written, but presetindex and the table entry are
  // already set by then.
  checkplainname(g.mapname, presetpath(g, g.mapname), ".sav");
  writepreset(presetpath(g, g.mapname), g.presets[count]);
}

}  // namespace kv
