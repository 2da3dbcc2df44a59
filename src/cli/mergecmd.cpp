/*
 * Joins the result files of several shards into one result. mergecommand reads the start of each
 * file to tell its kind and requires one kind throughout, then takes one of two paths. Search
 * results are loaded whole and merged in memory, while pack manifests are passed on by path and
 * merged as a stream of pieces. The result goes to env.out or to the file given with -o. Checks of
 * kind and file ending come before the merge, so a mismatch is refused before any output.
 */
#include "mergecmd.h"

#include <algorithm>
#include <filesystem>

#include "optionvalues.h"
#include "platform/errors.h"
#include "platform/hostfiles.h"
#include "platform/replacingfile.h"
#include "manifestmerge.h"
#include "platform/files.h"
#include "shardmerge.h"

namespace kv {
namespace {

// A manifest of a million maps is some hundreds of megabytes.
constexpr uint64_t largestinput = uint64_t{4} << 30;

// The phrases are put into the refusals of mergecommand, which is why they are worded for a
// reader. The empty string after the switch is reached only by a value that has no case.
const char* kindname(mergekind k) {
  switch (k) {
    case mergekind::search: return "результат поиска (search --json)";
    case mergekind::csvmanifest: return "список пакета CSV";
    case mergekind::jsonmanifest: return "список пакета JSON";
  }
  return "";
}

}  // namespace

std::string mergefooter() {
  return "Joins what the shards of one run (--shard I/N) wrote into what one run over the\n"
         "whole range gives, to standard output or -o OUT:\n"
         "  search --json objects: every shard once, all of one search (same settings,\n"
         "    seeds, conditions, ranking, --top or --first, checked): the object the\n"
         "    search without --shard prints, hits and figures alike;\n"
         "  pack manifests (batch --manifest), CSV or JSON, not mixed: every row in\n"
         "    seed order; a seed in several of them must have the same row (one\n"
         "    'wrote' and one 'kept' of the same map give 'wrote').\n"
         "Refused, with nothing written (status 1): files of different searches or\n"
         "columns, a shard missing or twice, rows that disagree, a shard stopped before\n"
         "the result is known, a file that is none of these.";
}

void declaremerge(CLI::App& sub, mergeoptions& o) {
  sub.add_option("FILE", o.files, "Results of the shards: search --json output or manifests")
      ->required()
      ->type_name("FILE");
  addtextoption(sub, "-o,--output", o.output, "Write the result to this file")->type_name("OUT")->check(fileonly());
}

namespace {

// The first bytes of a file, enough to tell what it holds.
mergeinput headof(const std::string& f) {
  const std::vector<uint8_t> bytes = readhostprefix(std::filesystem::path(f), 4096);
  return {f, std::string(bytes.begin(), bytes.end())};
}

// The documents of a search's shards, read whole: each holds its best hits only.
std::string mergedsearch(const mergeoptions& o) {
  std::vector<mergeinput> inputs;
  for (const std::string& f : o.files) {
    // The limit is 4 << 30, or 4294967296 bytes, which does not fit in 32 bits; hence the uint64_t
    // in the constant.
    const std::vector<uint8_t> bytes = readhostfile(std::filesystem::path(f), largestinput);
    inputs.push_back({f, std::string(bytes.begin(), bytes.end())});
  }
  return mergesearches(inputs);
}

// Pack manifests, merged as a stream into OUT and its record beside it, both
// put in place together, or onto standard output.
void mergepacks(commandenv& env, const mergeoptions& o, bool json) {
  // Pieces go out as they are produced. The returned packrecord is dropped, since without an
  // output path there is nowhere beside it to put a record.
  if (!o.output) {
    mergemanifests(o.files, json, [&](std::string_view piece) { env.out << piece; });
    return;
  }
  const std::filesystem::path target(*o.output);
  replacingfile manifest(target, naming::user);
  replacingfile record(recordpath(target), naming::user);
  // The record exists only once the last piece has been written, so it comes second. When the
  // merge throws, control leaves before commitall and neither file is put in place.
  const packrecord merged =
      mergemanifests(o.files, json, [&](std::string_view piece) { manifest.file().write(piece.data(), piece.size()); });
  const std::string line = writepackrecord(merged);
  record.file().write(line.data(), line.size());
  commitall({&manifest, &record});
}

}  // namespace

int mergecommand(commandenv& env, const mergeoptions& o) {
  std::vector<mergeinput> heads;
  for (const std::string& f : o.files) heads.push_back(headof(f));
  // front() needs at least one file, which the required FILE option guarantees. The first file
  // sets the kind that the others are held to.
  const mergekind kind = kindof(heads.front());
  for (const mergeinput& in : heads)
    if (kindof(in) != kind)
      throw refusal("«" + in.name + "»: " + kindname(kindof(in)) + ", а «" + heads.front().name + "» — " +
                    kindname(kind) + ".");
  // Both sides must agree: CSV inputs with "all.json" give true != false and are refused, while
  // "all.txt" gives false != false and passes. The comparison is case-sensitive, so ".JSON" does
  // not count as JSON. Search results may go to a file of any name.
  if (o.output && kind != mergekind::search &&
      o.output->ends_with(".json") != (kind == mergekind::jsonmanifest))
    throw refusal("Слияние пишет списки в формате входных файлов (" + std::string(kindname(kind)) +
                  "): «" + *o.output + "» с другим окончанием.");
  if (kind != mergekind::search) {
    mergepacks(env, o, kind == mergekind::jsonmanifest);
  } else if (o.output) {
    // The merge finishes before the file is touched, so a refusal inside it leaves an existing OUT
    // as it was.
    const std::string merged = mergedsearch(o);
    writehostfile(std::filesystem::path(*o.output), merged.data(), merged.size());
  } else {
    env.out << mergedsearch(o);
  }
  // Printed only with -o; otherwise this line would end up inside the merged result on standard
  // output.
  if (o.output) env.out << "wrote\t" << *o.output << '\n';
  return 0;
}

}  // namespace kv
