// The binary files of a map type: palette, obstacles, tile sheet and
// passability table.
#include <algorithm>

#include "authoring/checkparts.h"
#include "catalogue/typefiles.h"
#include "output/bitmap.h"
#include "output/tilesheet.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

// 8 index bytes plus 256 * 3 colour bytes.
constexpr uint64_t palettebytes = 776;
// The largest map side: obstacles beyond it never fit.
constexpr int32_t largestside = 16384;

// The size is tested before anything is read, so an oversized file is never loaded into memory. A
// file of exactly limit bytes is accepted.
std::vector<uint8_t> readbounded(const text& path, uint64_t limit) {
  infile in(path);
  if (in.size() > limit) throw ioerror("File too large", in.hostname());
  return in.readrest();
}

// Taking int64_t lets unsigned 32-bit header fields print without turning negative.
std::string n(int64_t v) { return std::to_string(v); }

}  // namespace

// A file that is too short ends the check before readpalette, while one that is too long only
// earns a warning and is still loaded. Where checksheet is to compare colours, the palette must
// already be in c.report.type.
void checkpalette(const checkctx& c, const text& path, const std::string& key) {
  const std::string file = shownpath(path);
  infile in(path);
  const uint64_t size = in.size();
  if (size < palettebytes) {
    c.error(file, 0, key, "the palette file holds " + n(static_cast<int64_t>(size)) + " bytes",
            "it needs 776: 8 minimap colour indices, then 256 colours of red, green, blue");
    return;
  }
  if (size > palettebytes)
    c.warning(file, 0, key,
              "the palette file holds " + n(static_cast<int64_t>(size)) + " bytes; those after 776 are ignored",
              "a palette file is 776 bytes: 8 minimap colour indices and 256 colours");
  // This must come before the loop, which tests the minicolors held in c.report.type.
  readpalette(c.report.type, path);
  for (size_t i = 0; i < 8; ++i) {
    const int colour = c.report.type.minicolors[i];
    if (colour >= 1 && colour <= 4)
      c.warning(file, 0, key,
                "minimap colour " + n(static_cast<int64_t>(i)) + " (byte " + n(static_cast<int64_t>(i)) +
                    ") is the palette index " + n(colour),
                "do not use the indices 1 to 4 for the minimap: the colour pass takes them for a class "
                "and colours the cell again");
  }
}

// Walks the file as 16-bit little-endian words: a count, then width, height and width x height
// tiles for each obstacle. The tile numbers are tested against c.report.type.tilecount, so that
// must be set beforehand; at 0 or below the test is skipped. An oversized file makes readbounded
// throw, and that exception goes to the caller.
void checkobstacles(const checkctx& c, const text& path, const std::string& key) {
  const std::string file = shownpath(path);
  const std::vector<uint8_t> bytes = readbounded(path, 64 * 1024 * 1024);
  const int32_t tilecount = c.report.type.tilecount;
  size_t pos = 0;
  // With fewer than two bytes left it returns false and leaves both v and pos as they were.
  auto word = [&](uint16_t& v) {
    if (pos + 2 > bytes.size()) return false;
    v = getu16(bytes.data() + pos);
    pos += 2;
    return true;
  };
  uint16_t count = 0;
  if (!word(count)) {
    c.error(file, 0, key, "the file holds " + n(static_cast<int64_t>(bytes.size())) + " bytes, too few for the count",
            "begin with the number of obstacles as a 16-bit little-endian word (0 for none)");
    return;
  }
  for (int k = 0; k < count; ++k) {
    uint16_t w = 0, h = 0;
    // The last test compares whole words left with the tiles needed: a 2 x 3 obstacle needs 6, so
    // 13 bytes left pass and 11 fail. As all its tiles are known to be there, the tile loop below
    // can ignore what word returns.
    if (!word(w) || !word(h) || (bytes.size() - pos) / 2 < uint64_t{w} * h) {
      c.error(file, 0, key,
              "the file announces " + n(count) + " obstacles but ends inside obstacle " + n(k) +
                  " (at byte " + n(static_cast<int64_t>(bytes.size())) + ")",
              "write width, height and width x height tiles for every obstacle, or lower the count");
      // Without a complete obstacle there is no place to read the next one from, so the walk stops
      // and readobstacles is not tried.
      return;
    }
    const std::string which = "obstacle " + n(k) + " (" + n(w) + " x " + n(h) + ")";
    // An obstacle gets at most one finding about its size, the gravest first: a side of 20000 is
    // an error, one of 200 a warning, one of 112 neither.
    if (w == 0 || h == 0)
      c.warning(file, 0, key, which + " covers no cell", "give it a width and height of at least 1");
    else if (w > largestside || h > largestside)
      c.error(file, 0, key, which + " is larger than any map (at most 16384 x 16384)",
              "obstacles of at most 5 x 5 cells always fit");
    else if (w > 112 || h > 112)
      c.warning(file, 0, key, which + " is larger than a map of the start-up size 112 x 112",
                "obstacles of at most 5 x 5 cells always fit");
    // Widening w first keeps the product out of signed int; the largest, 65535 * 65535, still fits
    // in 32 unsigned bits. With w at 0 the body never runs, so i / w cannot divide by zero. For w
    // = 4, tile i = 9 is row 2, column 1.
    for (uint32_t i = 0; i < uint32_t{w} * h; ++i) {
      uint16_t tile = 0;
      word(tile);
      if (tilecount > 0 && tile >= tilecount) {
        c.breaking(file, 0, key,
                which + " has the tile " + n(tile) + " (row " + n(i / w) + ", column " + n(i % w) +
                    ") beyond the sheet's " + n(tilecount) + " tiles (TileN)",
                "use tiles 0 to " + n(tilecount - 1) + ", or raise TileN with the sheet");
        break;
      }
    }
  }
  if (pos < bytes.size())
    c.warning(file, 0, key, n(static_cast<int64_t>(bytes.size() - pos)) + " bytes follow the last obstacle and are ignored",
              "check the count at the start of the file");
  // The loader's own reader has the last word: a kverror from it becomes a finding here and does
  // not end the whole check.
  try {
    readobstacles(c.report.type, path);
  } catch (const kverror& e) {
    c.error(file, 0, key, "the loader cannot read the file: " + e.usertext(), "mend the problems above");
  }
}

namespace {

constexpr const char* sheetformat =
    "save the sheet as a Windows bitmap (BMP) with 256 colours: "
    "8 bits per pixel, no compression (no RLE), 640 pixels wide";

// The fields of a sheet's bitmap headers that the checks read.
struct sheethead {
  uint32_t dataoffset = 0, infosize = 0, compression = 0, colours = 0;
  // Signed, because a bitmap may store a negative height to say that its rows run top-down.
  int32_t width = 0, height = 0;
  uint16_t bits = 0;
};

// The offsets count from the start of the file, whose first 14 bytes are the file header; width at
// 18 is thus byte 4 of the information header. h must hold at least 50 bytes, as the last field
// read ends there.
sheethead readsheethead(const uint8_t* h) {
  sheethead s;
  s.dataoffset = getu32(h + 10);
  s.infosize = getu32(h + 14);
  s.width = static_cast<int32_t>(getu32(h + 18));
  s.height = static_cast<int32_t>(getu32(h + 22));
  s.bits = getu16(h + 28);
  s.compression = getu32(h + 30);
  s.colours = getu32(h + 46);
  return s;
}

// The layout of the pixels: whether the tiles can be read at all.
bool checksheetlayout(const checkctx& c, const std::string& file, const std::string& key, const sheethead& s) {
  const std::string format = sheetformat;
  // Each test below clears this and carries on, so one run reports every fault of the layout.
  // checksheetrows needs the result to know whether its length formula applies.
  bool usable = true;
  if (s.bits != 8) {
    c.breaking(file, 0, key, "the bitmap has " + n(s.bits) + " bits per pixel", format);
    usable = false;
  }
  if (s.compression != 0) {
    c.breaking(file, 0, key,
            "the bitmap is compressed (method " + n(s.compression) + (s.compression == 1 ? ", RLE8" : "") + ")",
            format);
    usable = false;
  }
  // A colour count of 0 means the full 256 in an 8-bit bitmap, so both values pass. 14 + 40 + 256
  // * 4 bytes of headers and palette give the start at 1078.
  if (s.infosize != bmpinfoheadersize || s.dataoffset != bmpdataoffset || (s.colours != 0 && s.colours != 256)) {
    c.breaking(file, 0, key,
            "the pixels start at byte " + n(s.dataoffset) + " (header of " + n(s.infosize) + " bytes, " +
                n(s.colours == 0 ? 256 : s.colours) + " colours)",
            "they must start at byte 1078: a 40-byte information header and all 256 palette entries");
    usable = false;
  }
  if (s.width != sheetrowbytes) {
    c.breaking(file, 0, key, "the sheet is " + n(s.width) + " pixels wide",
            "make it exactly 640 pixels wide: ten 64 x 64 tiles to a row");
    usable = false;
  }
  return usable;
}

// The rows of tiles against TileN and against the file's length.
void checksheetrows(const checkctx& c, const std::string& file, const std::string& key, const sheethead& s,
                    uint64_t size, bool usable) {
  // The height must be positive here; checksheet returns before this call when it is not.
  const int32_t height = s.height;
  if (height % tileside != 0)
    c.error(file, 0, key, "the sheet is " + n(height) + " pixels high, not a multiple of 64",
            "make it a whole number of 64-pixel tile rows; a part row is not read");
  // The division drops a part row: a height of 700 gives 10 rows and so 100 tiles, and a TileN of
  // 101 is then too many.
  const int64_t tiles = int64_t{height} / tileside * sheetcolumns;
  const int32_t tilecount = c.report.type.tilecount;
  if (tilecount > tiles)
    c.breaking(file, 0, key,
            "the sheet holds " + n(tiles) + " tiles (" + n(height / tileside) + " rows of ten), TileN is " +
                n(tilecount),
            "add tile rows to the sheet, or lower TileN to the tiles there are");
  // The length follows from the height only for uncompressed 8-bit rows of 640 pixels that start
  // at byte 1078, hence the test of usable. A height of 640 needs 1078 + 640 * 640 = 410678 bytes.
  // Longer files pass.
  if (usable && size < bmpdataoffset + uint64_t{sheetrowbytes} * static_cast<uint64_t>(height))
    c.breaking(file, 0, key,
            "the file ends after " + n(static_cast<int64_t>(size)) + " bytes; its " + n(height) +
                " rows of 640 pixels need " + n(bmpdataoffset + int64_t{sheetrowbytes} * height),
            "save the whole picture again");
}

// The sheet's own colours against the palette file's.
void checksheetcolours(const checkctx& c, const std::string& file, const std::string& key, const uint8_t* h) {
  const auto& pal = c.report.type.palette;
  int differing = 0, first = -1;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = h + bmpfileheadersize + bmpinfoheadersize + 4 * i;
    const uint8_t* p = pal.data() + 3 * i;
    // The bitmap stores blue, green, red and a spare byte, the palette file red, green, blue, so
    // the outer two are compared crosswise.
    if (e[2] != p[0] || e[1] != p[1] || e[0] != p[2]) {
      // Only the lowest differing index is kept for the message; -1 means none has been found yet.
      if (first < 0) first = i;
      ++differing;
    }
  }
  // The tiles still draw, in the palette file's colours: a classic map
  // carries the sheet's pixels with that palette.
  if (differing > 0)
    c.warning(file, 0, key,
            n(differing) + " of the sheet's 256 colours differ from the palette file's (first: index " +
                n(first) + ")",
            "give the sheet the palette file's colours: classic maps show the sheet's tiles in the palette "
            "file's colours");
}

}  // namespace

void checksheet(const checkctx& c, const text& path, const std::string& key, bool palettegiven) {
  const std::string file = shownpath(path);
  infile in(path);
  const uint64_t size = in.size();
  // This guards the fixed-size read of head below, which takes all headers and the palette at
  // once. The pixels are never read; their extent is judged from size alone.
  if (size < bmpdataoffset) {
    c.breaking(file, 0, key, "the file holds " + n(static_cast<int64_t>(size)) + " bytes, less than a bitmap's headers",
            "save the sheet as a Windows bitmap, 8 bits per pixel, 256 colours, no compression");
    return;
  }
  std::array<uint8_t, bmpdataoffset> head{};
  in.read(head.data(), head.size());
  if (head[0] != 'B' || head[1] != 'M') {
    c.breaking(file, 0, key, "the file is not a Windows bitmap (it does not begin with \"BM\")", sheetformat);
    return;
  }
  const sheethead s = readsheethead(head.data());
  const bool usable = checksheetlayout(c, file, key, s);
  if (s.height <= 0) {
    c.breaking(file, 0, key, "the height field is " + n(s.height) + (s.height < 0 ? " (rows stored top-down)" : ""),
            "store the rows bottom-up, as bitmaps usually are, with a positive height");
    return;
  }
  checksheetrows(c, file, key, s, size, usable);
  if (palettegiven) checksheetcolours(c, file, key, head.data());
}

// A table may be longer than TileN but not shorter, and with a tilecount of 0 or below its length
// is not judged. As with the obstacles, c.report.type.tilecount must be set first.
void checkpassability(const checkctx& c, const text& path, const std::string& key) {
  const std::string file = shownpath(path);
  const std::vector<uint8_t> bytes = readbounded(path, 1024 * 1024);
  const int32_t tilecount = c.report.type.tilecount;
  if (tilecount > 0 && bytes.size() < static_cast<uint64_t>(tilecount))
    c.breaking(file, 0, key,
            "the passability table holds " + n(static_cast<int64_t>(bytes.size())) + " bytes, TileN is " +
                n(tilecount),
            "give one byte per tile, " + n(tilecount) + " at least: 0 where a unit cannot go, 1 where it can");
  // The search covers the whole file, bytes past TileN included, and stops at the first odd one.
  // Its position is the tile number, as each tile has one byte. An empty file gives no finding
  // here.
  const auto odd = std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b > 1; });
  if (odd != bytes.end())
    c.warning(file, 0, key,
              "the byte for tile " + n(odd - bytes.begin()) + " is " + n(*odd) + ", neither 0 nor 1",
              "write 0 where a unit cannot go and 1 where it can");
}

}  // namespace kv
