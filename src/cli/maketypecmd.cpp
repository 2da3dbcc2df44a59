#include "maketypecmd.h"

#include <filesystem>

#include "authoring/maketype.h"
#include "authoring/pngimage.h"
#include "authoring/tileset.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/replacingfile.h"

namespace kv {
namespace {

constexpr uint64_t largestinput = 256 * 1024 * 1024;

std::vector<uint8_t> readinput(const std::string& path) {
  infile in{std::filesystem::path(path)};
  if (in.size() > largestinput) throw refusal("Файл " + path + " слишком велик.");
  return in.readrest();
}

void writetemplate(const std::string& path, std::ostream& out) {
  writepng(std::filesystem::path(path), rgbaimage{templatewidth, templateheight, templatergba()});
  out << "wrote\t" << path << '\n';
  std::filesystem::path description(path);
  description.replace_extension(".txt");
  const std::string text = templatedescription();
  writehostfile(description, text.data(), text.size());
  out << "wrote\t" << description.string() << '\n';
}

}  // namespace

void maketypecommand(const text& mapsdir, const cliopts& opts, std::ostream& out) {
  if (opts.templatepng) {
    writetemplate(*opts.templatepng, out);
    return;
  }
  const tilesetdesc d = readtilesetdesc(readinput(opts.description), opts.description);
  const rgbaimage tiles = decodepng(readinput(opts.tilespng), opts.tilespng);
  const typeplan plan = plantileset(d, tiles.rgba, tiles.width, tiles.height);
  for (const text& path : writeplannedfiles(mapsdir, plan, opts.force)) {
    std::string shown = toutf8(path);
    for (char& c : shown)
      if (c == '\\') c = '/';
    out << "wrote\t" << shown << '\n';
  }
}

}  // namespace kv
