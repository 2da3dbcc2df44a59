// The journal of a replacement of several files together, so that a run killed
// half way through leaves something the next run can finish or undo.
//
// Before the first rename the replacement writes ".kvjournal-<tag>-<n>-<random>"
// into the deepest folder holding all of its targets, exclusively, never
// through a link, and hands it to the disk. Each line names one file: its
// folder below the journal's, its temporary, the name its older file was
// moved aside to ("-" when nothing stood there) and the target. The journal
// goes only once every older file moved aside is deleted.
//
// <tag> is the run's "<pid>.<machine>" (platform/runtag.h): only a run of the
// same machine acts on a journal whose process is gone, a run of another
// machine sharing the folder only on one untouched for leftoverage.
//
// A run that finds the journal of a run no longer alive decides by what is
// still there. A temporary still present means the new files were not all in
// place yet: the older files are moved back and the new ones removed, so the
// older map is whole again. No temporary left means every new file is in
// place: the older ones are deleted. Either way the journal goes last. A run
// acts on a journal only while it holds a lock on it, so two runs starting at
// once never undo and finish one replacement together.
//
// A journal is acted on only when it is certainly one this program wrote and
// names nothing it would not have written: a regular file of this user, its
// first line "kvjournal 1", every name a plain name (no "/", ".", ".."), the
// temporaries and moved-aside files named after the journal's run, and
// every file it names, where present, a regular file reached without passing
// a link. One that has its first line but lacks its closing line was cut
// short before any rename and is only removed.
//
// Even such a journal undoes only what its own run did. It holds its own
// identity and that of every file it moves (device, file number, length and
// the time last written, to the nanosecond): the new file as written into its
// temporary, the older file as it stood at the target. It is acted on only
// when it is still the very file its run wrote (not a copy, nor one brought in
// from elsewhere) and every name it lists holds nothing or the file it
// recorded there; a file of anyone else under one of them (a map changed by
// hand since, a file a journal made up names) leaves the journal and
// everything it names as they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace kv {

// What tells one file from any other, also from one put under its name later.
struct fileidentity {
  uint64_t device = 0, inode = 0, size = 0;
  uint64_t written = 0;  // the time last written, nanoseconds since 1970
  bool operator==(const fileidentity&) const = default;
};

// The identity of what stands at path, a link not followed; none when nothing does.
std::optional<fileidentity> identityat(const std::filesystem::path& path) noexcept;

struct journalentry {
  std::filesystem::path folder;  // below the journal's folder; empty for that folder itself
  std::string temporary;         // names inside folder
  std::string aside;             // empty when nothing stood at the target
  std::string target;
  fileidentity newfile;          // the temporary, complete
  fileidentity oldfile;          // what stood at the target; unset without aside
};

// Writes the journal of entries into folder under ".kvjournal-" + tail, with
// its bytes and its folder entry on the disk; returns its path. A failure is
// an ioerror naming errortarget in who's terms.
std::filesystem::path writejournal(const std::filesystem::path& folder, const std::vector<journalentry>& entries,
                                   const std::string& tail, naming who, const std::filesystem::path& errortarget);

// Removes a journal once its replacement has ended, and hands that to the disk.
void removejournal(const std::filesystem::path& journal) noexcept;

// Finishes or undoes the replacements journalled in folder by runs no longer
// alive. ownprocess: whether this process's own journals count as left by a
// dead run (at start-up, before any save of this run; never while other
// threads may be saving). Never reports a failure.
void recoverreplacements(const std::filesystem::path& folder, bool ownprocess) noexcept;

// The journals in folder that no running process will act on, once
// recoverreplacements has done what it could: of runs no longer alive (or of
// names no run of this program gives) that it left alone, as they are not
// certainly its own. Names inside folder.
std::vector<std::string> strayjournals(const std::filesystem::path& folder) noexcept;

// Hands a folder's entries to the disk, so that a rename in it outlives a
// power cut. What was renamed is in place whatever this gives: a failure is
// not reported.
void syncfolder(const std::filesystem::path& folder) noexcept;

// Whether name begins, in any letter case, as the files of a replacement do
// (".kvjournal-", ".kvtmp", ".kvold"), or as its lock file beside the maps
// (".kvlock"): names the program takes for its own, which it deletes once
// their run is gone (the lock file it keeps), and never gives a file of the user.
bool reservedname(std::string_view name) noexcept;
// Throws refusal, naming shown (UTF-8: the name as the user sees it, or the
// path it would have made), when name is reserved.
void checkunreserved(std::string_view name, const std::string& shown);

}  // namespace kv
