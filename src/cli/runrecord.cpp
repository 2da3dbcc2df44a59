/*
 * Describes a run as JSON text so that shards can be matched before merging. mapfields lists what
 * decides the maps, packrun adds what belongs to a pack, and the resulting object is embedded
 * unquoted in the record, which readpackrecord reads back. The run is handled as raw text, so two
 * runs can be compared as strings, and rundifference names the first member that sets them apart.
 */
#include "runrecord.h"

#include "app/maskfile.h"
#include "catalogue/maptypes.h"
#include "generation/settings.h"
#include "platform/errors.h"
#include "statsformat.h"

namespace kv {

jsonfields mapfields(const genstate& g) {
  const mapsdbtyp& type = g.maptypes.at(g.maptype);
  jsonfields fields;
  fields.emplace_back("version", jsonstring(KV_VERSION));
  fields.emplace_back("type", jsonstring(toutf8(type.listname)));
  fields.emplace_back("typefiles", jsonstring(typedigest(type)));
  // option + 2 drops the first two characters of the option's name; rows without setatstart are
  // left out.
  for (const settingrow& r : numericsettings())
    if (r.setatstart) fields.emplace_back(r.option + 2, std::to_string(g.*r.member));
  fields.emplace_back("symmetry", jsonstring(symmetryname(g.plan.sym)));
  fields.emplace_back("margin", std::to_string(g.plan.margin));
  fields.emplace_back("mask", jsonstring(maskdigest(g.plan.mask.get())));
  return fields;
}

std::string packrun(const genstate& g, const batchsettings& settings, const char* savemode) {
  jsonfields fields = mapfields(g);
  fields.emplace_back("save", jsonstring(savemode ? savemode : "none"));
  fields.emplace_back("name", jsonstring(toutf8(settings.nametemplate)));
  // Both ends are included: first 100 and count 50 give 100-149. For shards to match, settings
  // must hold the whole range here, not one shard's share.
  const int64_t last = settings.seeds.first + settings.seeds.count - 1;
  fields.emplace_back("seeds", jsonstring(std::to_string(settings.seeds.first) + "-" + std::to_string(last)));
  return statjson(fields);
}

std::filesystem::path recordpath(const std::filesystem::path& manifest) {
  std::filesystem::path record = manifest;
  // += appends to the file name itself, so pack.csv becomes pack.csv.run and a pack.json beside it
  // keeps a record of its own.
  record += ".run";
  return record;
}

std::string writepackrecord(const packrecord& r) {
  return statjson({{"run", r.run},
                   {"shard", std::to_string(r.shard)},
                   {"shards", std::to_string(r.shards)},
                   {"complete", r.complete ? "true" : "false"},
                   {"rows", std::to_string(r.rows)}}) +
         "\n";
}

packrecord readpackrecord(const jsonvalue& doc) {
  packrecord r;
  const jsonvalue* run = doc.find("run");
  if (doc.type != jsonvalue::object || !run || run->type != jsonvalue::object)
    throw refusal("нет описания прогона «run»: записано не 'kvrand batch --manifest' этой версии");
  r.run = run->raw;
  const auto whole = [&](const char* name, int64_t least, int64_t most) {
    const jsonvalue* v = doc.find(name);
    const std::optional<int64_t> n = v ? v->whole() : std::nullopt;
    if (!n || *n < least || *n > most)
      throw refusal(std::string("нет целого «") + name + "» от " + std::to_string(least) + " до " +
                    std::to_string(most));
    return *n;
  };
  // shards is read first because it is the upper bound for shard: shard 5 of 4 is refused.
  r.shards = static_cast<int32_t>(whole("shards", 1, maxshards));
  r.shard = static_cast<int32_t>(whole("shard", 1, r.shards));
  r.rows = whole("rows", 0, INT64_MAX);
  const jsonvalue* complete = doc.find("complete");
  if (!complete || complete->type != jsonvalue::boolean) throw refusal("нет «complete»: true или false");
  r.complete = complete->raw == "true";
  return r;
}

std::string rundifference(const std::string& a, const std::string& b) {
  const jsonvalue va = readjson(a), vb = readjson(b);
  for (const auto& [name, value] : va.members) {
    const jsonvalue* other = vb.find(name);
    if (!other) return name + ": " + value.raw + ", нет";
    if (other->raw != value.raw) return name + ": " + value.raw + ", " + other->raw;
  }
  // The first loop has dealt with every member of a, so just names missing from a remain. With
  // none found, the answer is the order of the fields, even for two equal objects, so call this
  // once the texts are known to differ.
  for (const auto& [name, value] : vb.members)
    if (!va.find(name)) return name + ": нет, " + value.raw;
  return "порядок полей";
}

}  // namespace kv
