// The file system as a Windows program sees it. Paths are built by
// the program with backslashes ("maps\randomizer\a.nfo", "temp\map.dat") and
// in Windows-1251; this layer maps them onto the host: every backslash (and
// slash) separates folders, names become UTF-8, and a component that does not
// exist as written is matched against the existing entries with letter case
// ignored, ASCII and Cyrillic alike, as Windows does (an exact match first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/text.h"

namespace kv {

class folderindex;

// The host path for a program path.
std::filesystem::path hostpath(const text& path);
// The same, with the entries of index's folder matched in the index instead
// of a listing of that folder.
std::filesystem::path hostpath(const text& path, const folderindex* index);

// True when host, with every link resolved, lies inside the folder folder
// (a program path), or is that folder itself when self is true.
bool resolvesinside(const std::filesystem::path& host, const text& folder, bool self = false);

// One entry of a folder listing.
struct direntry {
  text name;                      // Windows-1251 ('?' for characters it cannot hold)
  std::filesystem::path host;     // the real path, to open the entry by
  uint64_t size = 0;              // bytes; 0 for folders
  bool folder = false;
  bool hidden = false;            // the name begins with "."
  bool regular = false;           // a regular file (not a folder, FIFO, device or dangling link)
  bool link = false;              // a symbolic link (the fields above are its target's)
};

// Lists the entries of a folder that match a wildcard pattern given as the
// last component ("maps\randomizer\*.nfo", "temp\*.*"), files and folders
// alike, never "." or "..". Matching ignores letter case; "*.*" matches
// every name. Entries are sorted by their names with ASCII letters folded to
// upper case, ties broken by the raw bytes, so every machine lists alike.
// A folder that does not exist or cannot be read lists nothing.
std::vector<direntry> listdir(const text& pattern);
// How a regular file named name of size bytes, just created by this program,
// lists: what listdir would report for it (host left empty).
direntry newfileentry(const text& name, uint64_t size);
// Whether name a lists before name b in listdir's order.
bool listsbefore(const text& a, const text& b);

// Wildcard match of one name ("*" any run, "?" one byte), letter case ignored
// as Windows ignores it in Windows-1251 names.
bool wildcardmatch(const text& pattern, const text& name);

// The most a whole-file read of a description, rule, palette or obstacle file
// takes: such files are a few kilobytes, and a bigger one is a mistake.
constexpr uint64_t maxsmallfile = 4u << 20;

// A file opened for reading: only a regular file (a folder, FIFO or device is
// "File access denied", and opening never waits for a writer). Failures throw
// ioerror.
class infile {
 public:
  explicit infile(const text& path);
  explicit infile(const char* path) : infile(text(path)) {}
  explicit infile(const std::filesystem::path& host);
  ~infile();
  infile(const infile&) = delete;
  infile& operator=(const infile&) = delete;

  uint64_t size() const { return size_; }
  uint64_t pos() const { return pos_; }
  bool eof() const { return pos_ >= size_; }
  // Reads exactly n bytes; fewer is "Read beyond end of file".
  void read(void* buffer, size_t n);
  uint8_t readbyte();
  // Moves to a byte position; reads go on from there.
  void seek(uint64_t position);
  // The rest of the file from the current position.
  std::vector<uint8_t> readrest();
  const std::string& hostname() const { return host_; }

  // Throws ioerror "Invalid filename" unless the file opened lies inside
  // folder once every link is resolved: a name that stays inside by its text
  // may still lead out through a linked folder or file.
  void confine(const text& folder);
  // The same for a host folder (UTF-8), one the user named.
  void confinehost(const std::filesystem::path& folder);
  // Throws refusal when the file holds more than maxbytes.
  void limit(uint64_t maxbytes = maxsmallfile);

 private:
  void open();
  std::string host_;
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
};

// A file created anew: whatever has the name (an older file, a stale
// temporary, a planted link) is removed and the file created exclusively,
// never through a link; a folder at the name is "File access denied".
// Failures throw ioerror.
class outfile {
 public:
  explicit outfile(const text& path);
  explicit outfile(const char* path) : outfile(text(path)) {}
  explicit outfile(const std::filesystem::path& host);
  ~outfile();  // closes without reporting when close() was not called
  outfile(const outfile&) = delete;
  outfile& operator=(const outfile&) = delete;

  void write(const void* data, size_t n);
  void write(const std::vector<uint8_t>& bytes) { write(bytes.data(), bytes.size()); }
  void writeu8(uint8_t v) { write(&v, 1); }
  void writeu16(uint16_t v);
  void writeu32(uint32_t v);
  void seek(uint64_t position);
  uint64_t tell() const { return pos_; }
  // Hands every byte written to the disk and waits until it holds them.
  void sync();
  void close();
  const std::string& hostname() const { return host_; }

 private:
  friend class replacingfile;
  // Takes over fd, open for writing on the regular file host; errors name
  // shown, in who's terms.
  outfile(int fd, std::string host, std::string shown, naming who);
  void open();
  [[noreturn]] void fail(int err) const;
  std::string host_;
  std::string shown_;  // the path errors name
  naming who_ = naming::program;
  std::FILE* file_ = nullptr;
  uint64_t pos_ = 0;
};

// Reads a text file by lines: LF ends a line; every CR is dropped.
std::vector<text> readtextlines(const text& path);
// The lines of bytes by the same rule; the last line needs no line end.
std::vector<text> splitlines(const std::vector<uint8_t>& bytes);
// The bytes of a text file: CR LF after every line, the last one included.
text textfilebytes(const std::vector<text>& lines);
// Writes a text file of those bytes.
void writetextfile(const text& path, const std::vector<text>& lines);

std::vector<uint8_t> readwholefile(const text& path);
void writewholefile(const text& path, const void* data, size_t n);

// A name the file system can take as one folder entry: not empty, not "." or
// "..", without separators or control characters, and within the name limit
// once in UTF-8. suffix is added to the name before its length is measured.
bool plainfilename(const text& name, const text& suffix = text());

// An existing regular file.
bool fileexists(const text& path, const folderindex* index = nullptr);
bool folderexists(const text& path);  // an existing folder
// An existing folder in which this process may create files, as far as its
// permissions tell.
bool folderwritable(const text& path);
// Deletes a file; a failure (missing file, no access) is never reported.
void deletefile(const text& path) noexcept;
inline void deletefile(const char* path) noexcept { deletefile(text(path)); }
void deletefile(const std::filesystem::path& host) noexcept;
// A name that is to become one file name in a folder (a map or preset name)
// and that plainfilename refuses (with suffix, the longest ending it gets)
// throws ioerror "Invalid filename" with shownpath, the program path it would
// have made.
void checkplainname(const text& name, const text& shownpath, const text& suffix = text());
// A new empty folder of the process's own under the system's folder for
// temporary files, as a program path; removefolder deletes it with everything
// inside and never reports a failure.
text makeprivatefolder(const char* prefix);
void removefolder(const text& path) noexcept;

}  // namespace kv
