// Parameter presets: the 32-byte ".sav" files in the folder "randomizer\" under
// the maps folder, each named by its preset, and the table that holds them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "generation/genstate.h"
#include "platform/text.h"

namespace kv {

// The table has room for 255 presets; the listing stops one short of that so
// that the spare entry which "Сохр" fills always exists.
constexpr int32_t presettablesize = 255;
constexpr int32_t maxpresetfiles = presettablesize - 1;
constexpr size_t presetfilesize = 32;

// mapsdir + "randomizer\" + name + ".sav"
text presetpath(const gensettings& g, const text& name);

// The eight values in file order (generation/settings.h), little-endian.
std::array<uint8_t, presetfilesize> presetbytes(const presettyp& p);
presettyp presetfrombytes(const std::array<uint8_t, presetfilesize>& bytes);

// Brings g.presets to 255 entries (existing ones kept), reads the first 32
// bytes of every preset file into entry k and appends its name (the file name
// without ".sav") to names, then cuts the table to the files read + 1. Folders
// are passed over and at most maxpresetfiles files are read. A file shorter
// than 32 bytes throws ioerror "Read beyond end of file": the presets before
// it are listed and the table is not cut.
void loadpresets(genstate& g, std::vector<text>& names);

// The settings a preset holds, as they stand now.
presettyp currentpreset(const gensettings& g);

// The table entry presetindex names, or nullptr when it names none (-1 after
// the user typed into the preset box).
const presettyp* selectedpreset(const genstate& g);

// "Загр": the eight settings from the selected entry. False, and nothing
// changed, when no entry is selected.
bool applypreset(genstate& g);

// Writes the 32 bytes under a temporary name beside path and renames the file
// over path, so a failed save never leaves a broken preset. Failures throw
// ioerror with path.
void writepreset(const text& path, const presettyp& p);

// "Сохр" up to the file: presetindex := count (the spare entry after a listing
// of count files), that entry := the current settings, and the file mapname +
// ".sav" written from it. A mapname that is no plain file name throws ioerror
// "Invalid filename" (checkplainname).
void savepreset(genstate& g, int32_t count);

}  // namespace kv
