#include "app/maskfile.h"

#include "authoring/pngimage.h"
#include "platform/hostfiles.h"
#include "platform/shown.h"

namespace kv {

std::shared_ptr<const landmask> readmaskfile(const std::filesystem::path& path) {
  const std::string shown = shownname(path.string());
  const rgbaimage picture = decodepng(readhostfile(path, uint64_t{64} << 20), shown, maxmaskpixels);
  return std::make_shared<const landmask>(maskfromrgba(picture.width, picture.height, picture.rgba, path.string()));
}

}  // namespace kv
