// The ".kvmap" container: the files of one folder in 512-byte blocks. Block 0
// is the header, block 1 begins the root directory; behind each directory
// come its entries' contents in directory order, subfolders depth first.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "output/piecestream.h"
#include "platform/files.h"
#include "platform/text.h"

namespace kv {

constexpr uint32_t blocksize = 512;

// Bits of dirtyp::flags.
constexpr uint16_t flagarchive = 0x8000;
constexpr uint16_t flaghidden = 0x4000;
constexpr uint16_t flagsystem = 0x2000;
constexpr uint16_t flagfolder = 0x1000;
constexpr uint16_t flagparent = 0x0800;

// One directory entry; on disk namelen + 19 bytes, fields in this order.
struct dirtyp {
  uint8_t namelen = 0;
  text fname;
  uint16_t flags = 0;
  uint32_t startblock = 0;
  uint32_t fsize = 0;
  std::array<uint8_t, 5> reserved{};  // no meaning to the game: always zero
  uint16_t reserved16 = 0;
  uint8_t endbyte = 0;
};

// One entry of a folder as it is packed: a file or folder on disk, or a
// piece written straight into the container.
struct packentry {
  direntry entry;                      // as listed; for a piece, as a new file lists
  const streampiece* piece = nullptr;  // null: the contents are read from entry
};

// The state of one pack, from the start to the end of one packfolder call.
struct packstate {
  outfile& file;
  uint32_t curblock = 0;   // the next free block
  uint32_t rootcount = 0;  // entries made so far in the root directory
  text root;               // the folder packed: nothing is read from outside it
};

// Writes the container of folder at outpath (created anew). A folder that
// does not exist is "Invalid filename" and creates nothing. A link to a
// folder, or to a file outside the folder packed, is "Invalid filename" with
// the link's path: packing never follows a link out of the folder.
// pieces join the folder's top level as though they had been written into
// it as new files just before: the container is byte for byte the one of
// that folder. Their names must not be taken in the folder (letter case
// ignored); a piece that meets such an entry is "File access denied" with
// the entry's path, as writing it there would be.
void packfolder(const text& folder, const text& outpath,
                const std::vector<streampiece>& pieces = {});
// The same into out, which the caller closes and puts in place.
void packfolder(const text& folder, outfile& out, const std::vector<streampiece>& pieces = {});

// The entries of folder, pieces among them (see packfolder), in the order
// and with the attributes the container gives them.
std::vector<packentry> packlisting(const text& folder,
                                   const std::vector<streampiece>& pieces = {});

// Bytes of the folder's directory entries (without a parent link).
uint32_t dirsize(const text& folder);

// The 512-byte header at the current position; offset 7 from rootcount.
void writeheader(packstate& s);

// The directory and contents of one folder at the end of the container;
// parentblock 0 for the root, else the block of the parent's directory.
// pieces: as for packfolder.
void writefolder(packstate& s, const text& folder, uint32_t parentblock,
                 const std::vector<streampiece>& pieces = {});

// One entry in its on-disk form at the current position.
void writeentry(packstate& s, dirtyp entry);

// Appends one file's bytes zero-padded to a whole block; advances curblock.
void writefiledata(packstate& s, const text& path);
// The same for a piece's bytes.
void writepiecedata(packstate& s, const streampiece& piece);

}  // namespace kv
