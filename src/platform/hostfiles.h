// Files named by the user on the command line (a saved map to read, a folder to
// extract into, a picture or a Tiled map to write): host paths, UTF-8. Reads
// take regular files only and bound their size; every write goes to a
// replacingfile (platform/replacingfile.h), so a failed write never leaves half
// a file under the target's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/files.h"

namespace kv {

// Whether a read takes a symbolic link at the path's last name to its target.
enum class links { follow, refuse };

// The whole of a regular file of at most maxbytes bytes. A missing file ("File
// not found", also where its folder is missing), a folder or a device throws
// ioerror; a larger file throws refusal. With
// links::refuse, a symbolic link at the name throws ioerror "Invalid
// filename", wherever it leads: a file that must lie in a given folder.
std::vector<uint8_t> readhostfile(const std::filesystem::path& path, uint64_t maxbytes,
                                  links linked = links::follow);

// The first count bytes of a file named on the command line (all of a
// shorter one), with the errors of readhostfile.
std::vector<uint8_t> readhostprefix(const std::filesystem::path& path, uint64_t count);

// True when path names an existing regular file (symbolic links followed).
bool hostfileexists(const std::filesystem::path& path);

// Writes are platform/replacingfile.h's writehostfile. Before a long run whose
// result goes to path: throws ioerror, in the user's terms, unless a file can
// be written there: its folder existing ("Папка не найдена") and taking new
// files ("Нет доступа"), and path naming no folder ("Это папка") and nothing
// else that is not a regular file, nor a link to such ("Это не обычный файл").
void checkhosttarget(const std::filesystem::path& path);

// Throws ioerror for ENAMETOOLONG in who's terms, naming target, unless the
// file system takes target's name and that of a temporary beside it
// (replacingfile's): its own name within NAME_MAX bytes, the whole path and
// the temporary's within PATH_MAX. Commands that write several files check
// every name first, so that a name too long stops them before anything is
// written.
void checktargetname(const std::filesystem::path& target, naming who);

// Makes the folder path unless it exists. An existing entry that is not a real
// folder (a file, or a symbolic link, which could lead anywhere) throws
// ioerror "File access denied"; so does a missing parent ("Invalid filename").
void makehostfolder(const std::filesystem::path& path);

}  // namespace kv
