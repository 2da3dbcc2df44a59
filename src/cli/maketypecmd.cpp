#include "maketypecmd.h"

#include <cstring>
#include <filesystem>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "authoring/tileset.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

constexpr uint64_t largestinput = 256 * 1024 * 1024;

std::vector<uint8_t> readinput(const std::string& path) {
  infile in{std::filesystem::path(path)};
  if (in.size() > largestinput) throw refusal("Файл " + path + " слишком велик.");
  return in.readrest();
}

// The picture as RGBA rows from the top.
std::vector<uint8_t> readpng(const std::string& path, int& width, int& height) {
  const std::vector<uint8_t> bytes = readinput(path);
  QImage image;
  if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size())))
    throw refusal("Файл " + path + " не читается как рисунок PNG.");
  image = image.convertToFormat(QImage::Format_RGBA8888);
  width = image.width();
  height = image.height();
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int y = 0; y < height; ++y)
    std::memcpy(rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4, image.constScanLine(y),
                static_cast<size_t>(width) * 4);
  return rgba;
}

void writeoutput(const std::string& path, const void* data, size_t n) {
  const std::filesystem::path target(path);
  std::filesystem::path temporary = target;
  temporary += ".kvtmp";
  {
    outfile out{temporary};
    out.write(data, n);
    out.close();
  }
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    throwioerror(EIO, path);
  }
}

void writetemplate(const std::string& path, std::ostream& out) {
  std::vector<uint8_t> rgba = templatergba();
  QImage image(rgba.data(), templatewidth, templateheight, QImage::Format_RGBA8888);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw refusal("Рисунок не удалось закодировать в PNG.");
  writeoutput(path, png.constData(), static_cast<size_t>(png.size()));
  out << "wrote\t" << path << '\n';
  std::filesystem::path description(path);
  description.replace_extension(".txt");
  const std::string text = templatedescription();
  writeoutput(description.string(), text.data(), text.size());
  out << "wrote\t" << description.string() << '\n';
}

}  // namespace

void maketypecommand(const text& mapsdir, const cliopts& opts, std::ostream& out) {
  if (opts.templatepng) {
    writetemplate(*opts.templatepng, out);
    return;
  }
  const tilesetdesc d = readtilesetdesc(readinput(opts.description), opts.description);
  int width = 0, height = 0;
  const std::vector<uint8_t> rgba = readpng(opts.tilespng, width, height);
  const typeplan plan = plantileset(d, rgba, width, height);
  for (const text& path : writeplannedfiles(mapsdir, plan)) {
    std::string shown = toutf8(path);
    for (char& c : shown)
      if (c == '\\') c = '/';
    out << "wrote\t" << shown << '\n';
  }
}

}  // namespace kv
