// The bundled map types of data/maps, loaded by the catalogue as the program
// loads them: copied into a maps folder of a temporary current directory.
#pragma once

#include <filesystem>

#include "catalogue/maptypes.h"
#include "generation/genstate.h"
#include "testsupport.h"

namespace kvtest {

class bundledtypes {
 public:
  bundledtypes() {
    std::filesystem::copy(std::filesystem::path(KV_SOURCE_DIR) / "data" / "maps", "maps",
                          std::filesystem::copy_options::recursive);
    kv::setdefaults(g);
    kv::loadmaptypes(g.mapsdir, g.maptypes);
  }
  workfolder folder;  // first: the current directory while loading
  kv::genstate g;
};

}  // namespace kvtest
