#include "mergecmd.h"

#include <filesystem>

#include "optionvalues.h"
#include "platform/errors.h"
#include "platform/hostfiles.h"
#include "platform/replacingfile.h"
#include "shardmerge.h"

namespace kv {
namespace {

// A manifest of a million maps is some hundreds of megabytes.
constexpr uint64_t largestinput = uint64_t{4} << 30;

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

int mergecommand(commandenv& env, const mergeoptions& o) {
  std::vector<mergeinput> inputs;
  for (const std::string& f : o.files) {
    const std::vector<uint8_t> bytes = readhostfile(std::filesystem::path(f), largestinput);
    inputs.push_back({f, std::string(bytes.begin(), bytes.end())});
  }
  const mergekind kind = kindof(inputs.front());
  for (const mergeinput& in : inputs)
    if (kindof(in) != kind)
      throw refusal("«" + in.name + "»: " + kindname(kindof(in)) + ", а «" + inputs.front().name + "» — " +
                    kindname(kind) + ".");
  if (o.output && kind != mergekind::search &&
      o.output->ends_with(".json") != (kind == mergekind::jsonmanifest))
    throw refusal("Слияние пишет списки в формате входных файлов (" + std::string(kindname(kind)) +
                  "): «" + *o.output + "» с другим окончанием.");
  const std::string merged = kind == mergekind::search ? mergesearches(inputs) : mergemanifests(inputs, kind);
  if (o.output) {
    writehostfile(std::filesystem::path(*o.output), merged.data(), merged.size());
    env.out << "wrote\t" << *o.output << '\n';
  } else {
    env.out << merged;
  }
  return 0;
}

}  // namespace kv
