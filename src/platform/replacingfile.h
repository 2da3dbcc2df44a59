// The one way this tool replaces a file, a map in the maps folder and a picture
// the user named alike. The new content goes into a temporary created beside
// the target and becomes the target only at commit: its bytes handed to the
// disk, renamed over the target in one step, the folder's new entry handed to
// the disk too. Until then the target stays as it was, byte for byte; a
// replacingfile dropped without a commit removes its temporary. Every error
// names the target, never the temporary.
//
// Nothing is written through a link. The temporary is created exclusively
// (O_EXCL, O_NOFOLLOW) under a name nothing else uses: ".kvtmp", a slot
// number, the run's tag (its process id and machine, platform/runtag.h), a
// running number and random letters. The rename
// replaces the target's folder entry, so a target that is a symbolic link is
// replaced as a link: the link goes, the file it led to stays as it was. A
// target that exists and is neither a regular file nor a link to one (a
// folder, a FIFO, a device) is refused before anything is written.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace kv {

// Told, during a replacement, each time k of its steps (renames, deletions,
// the journal written or removed) are done, from 0 before the first: a test
// stops a replacement there to see what each instant leaves behind.
using replacestep = std::function<void(int k)>;

class replacingfile {
 public:
  // Creates the temporary beside target (a host path). who decides the words
  // of the errors; slot only tells temporaries of one save apart by name. A
  // file the user named (naming::user) first clears the temporaries that runs
  // no longer alive left in its folder (removestaletemporaries): outside the
  // workspace no start-up would.
  explicit replacingfile(const std::filesystem::path& target, naming who = naming::program,
                         int slot = 0);
  // Removes the temporary unless it was committed.
  ~replacingfile();
  replacingfile(const replacingfile&) = delete;
  replacingfile& operator=(const replacingfile&) = delete;

  // The temporary, to be written; its errors name the target.
  outfile& file() { return *file_; }
  const std::filesystem::path& target() const { return target_; }

  // Closes the temporary with its bytes on the disk and renames it over the
  // target.
  void commit();
  // Puts the file in place only where nothing stands at the target yet (a
  // hard link, which never replaces): false, the temporary removed, when
  // something does.
  bool commitnew();

 private:
  friend void commitall(const std::vector<replacingfile*>& files, const replacestep& after);
  void finish();  // closes with the bytes on the disk

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  naming who_;
  std::unique_ptr<outfile> file_;
  bool committed_ = false;
};

// Refuses, before anything is written, a target that exists and is neither a
// regular file nor a link to one: a folder, a FIFO, a device, a socket, or a
// link to one of these. Stat only: nothing there is opened.
void checkreplaceable(const std::filesystem::path& target, naming who = naming::program);

// Commits files together, all or none: each is closed with its bytes on the
// disk, then replaced as replaceall does.
void commitall(const std::vector<replacingfile*>& files, const replacestep& after = {});

// Writes a whole file at a host path given by the user (not a program path),
// replacing it as a replacingfile does; errors are in the user's terms.
void writehostfile(const std::filesystem::path& host, const void* data, size_t n);

// A temporary's name beside target, a program path: target's folder, then
// ".kvtmp", slot, "-", the run's tag, "-", a running number, "-" and random
// letters; short, so that a target name at the file system's limit still has
// one.
text temporarybeside(const text& target, int slot);
// Finishes or undoes the replacements of several files a killed run left in
// folder (platform/replacejournal.h), then deletes the temporaries such runs
// left there; what a process still running left stays, and so does what a
// run of another machine sharing the folder left until it is leftoverage old
// (platform/runtag.h). Files moved aside by
// a run that kept no journal are never deleted: one may be the only copy of
// a map. Never reports a failure.
void removestaletemporaries(const text& folder) noexcept;
// The same in a folder given as a host path, where the user has outputs
// written (a picture, an extracted container, a Tiled map, a manifest).
// ownprocess: whether this process's own leftovers count as a dead run's, as
// at start-up; a writer of one output leaves them, as other threads of this
// process may be saving into the folder.
void removestaletemporaries(const std::filesystem::path& folder, bool ownprocess) noexcept;

// Renames each (temporary, target) pair of host paths: the temporary over its
// target, all or nothing; a folder among the targets fails before anything
// moves. One file is one rename. Several are journalled: the journal is
// written and on the disk first, then the old targets are moved aside, the
// temporaries renamed over the targets, the old ones deleted and the journal
// last, so that a run killed at any instant leaves a replacement the next one
// finishes or undoes; a rename that fails puts the old targets back. Before
// the journal of several files is written, replacements a killed run left in
// the same folder are finished or undone. Errors name the target in who's terms.
void replaceall(const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& moves,
                naming who = naming::program, const replacestep& after = {});

}  // namespace kv
