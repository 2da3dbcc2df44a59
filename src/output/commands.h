// The generate and save commands: generation into a genstate, and the writers
// driven in order for each format and packing mode.
#pragma once

#include <vector>

#include "generation/genstate.h"
#include "generation/mapstats.h"
#include "platform/text.h"

namespace kv {

// Decisions a save needs from the user. The window answers with a message
// box, kvrand with a flag or a prompt; the core does not know which.
class userchoices {
 public:
  virtual ~userchoices() = default;
  // The classic format is for 112 x 112 maps: true saves all the same.
  // question is the exact Windows-1251 text of the question.
  virtual bool confirmclassicsize(const text& question) = 0;
};

// The Windows-1251 text of the classic size question.
text classicsizequestion();

// mapsdir + "randomizer\tmpminimap.bmp".
text previewpath(const gensettings& g);

// Refuses a size out of range, a map type that was not loaded, or one marked
// unusable (its text).
void checkgenerate(const genstate& g);

// Sizes and fills the grids, runs buildmap, keeps the result in g.map, writes
// the preview bitmap and empties the workspace. Refuses (nothing changed) a
// size out of range or a map type that was not loaded. g.map is empty from
// the start of the build until it has finished.
void generatemap(genstate& g);

// The map name becomes file names in the maps folder and nothing else: an
// empty name, "." or "..", a separator or a control character, or a name too
// long for the file system once the chosen format's ending is added throws
// ioerror "Invalid filename".
void checkmapname(const gensettings& g);

// generatemap without the preview bitmap and the workspace: the checks, the
// build and g.map. With stats, the map is measured on the way (statlevel::full,
// with figures).
void buildgenmap(genstate& g, mapstats* stats = nullptr, const statparams& figures = {});

// Writes g.map into the maps folder in the chosen format and packing mode
// under mapname. Returns the program paths of the files it finished there
// (none when the user declined). Refuses, writing nothing, when there is no
// map, its map type is now marked unusable, the name is no plain file name
// (checkmapname) or a classic map does not
// fit its 16-bit fields. A finished map replaces an older one of the same name
// only once it is complete, all of its files together; after a failure the
// older map is left as it was.
std::vector<text> savemap(const genstate& g, userchoices& ask);

// The program paths savemap writes for the current name, format and packing:
// NAME.kvmap; NAME.cfg, NAME.dat and NAME-minimap.bmp in open packing; NAME.wrl.
std::vector<text> savetargets(const gensettings& g);

// Deletes every file directly inside the workspace; never reports a failure.
void clearworkdir(const gensettings& g);

// Copies a file whole, in chunks; failures on either side throw ioerror.
// A source that is not inside the folder within once its links are resolved
// is "Invalid filename" (within empty: no such check).
void copyfile(const text& source, const text& destination, const text& within = text());

}  // namespace kv
