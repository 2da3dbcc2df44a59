/*
 * Turns the maps of a pack into manifest text and streams it to a file. manifestformat only builds
 * text: its head, rows and tail make a valid CSV or JSON document when joined in that order.
 * manifestwriter writes the head on construction and a row per add, counting them in its record,
 * and finish adds the tail and commits manifest and record. After a failed add or a finish,
 * manifest_ is empty and further calls do nothing.
 */
#include "manifestwriter.h"

#include "platform/hostfiles.h"
#include "statsformat.h"

namespace kv {
namespace {

// The statistics of a manifest row; those not known for a kept map (see
// batchitem) are given as unknown.
std::vector<std::pair<std::string, std::string>> manifestfields(const batchitem& item, const char* unknown) {
  auto fields = statfields(item.seed, item.stats);
  // Values are replaced, not removed, so the row keeps as many columns as the header.
  if (!item.measured)
    for (auto& [field, value] : fields)
      if (field != "seed" && field != "width" && field != "height" && field != "cells" && field != "passable")
        value = unknown;
  return fields;
}

}  // namespace

const char* statusof(const batchitem& item, bool save) {
  if (!save) return "made";
  return item.kept ? "kept" : "wrote";
}

std::string hostfiles(const std::vector<text>& files, const char* separator) {
  std::string out;
  for (const text& f : files) {
    if (!out.empty()) out += separator;
    out += hostpath(f).string();
  }
  return out;
}

std::string manifestformat::head() const {
  if (json) return "[\n";
  std::string bytes = "seed,name,status,files";
  // Only the names are used, so seed 0 and empty statistics will do; taking them from statfields
  // keeps the header in step with the rows.
  for (const auto& [field, value] : statfields(0, mapstats{}))
    if (field != "seed") bytes += "," + field;
  return bytes + "\n";
}

std::string manifestformat::row(const batchitem& item, bool first) const {
  if (json) {
    std::string files = "[";
    for (const text& f : item.files) {
      if (files.size() > 1) files += ',';
      files += jsonstring(hostpath(f).string());
    }
    files += "]";
    // The separator comes before each row but the first, so no row needs to know whether it is the
    // last.
    return (first ? "  " : ",\n  ") + statjson(manifestfields(item, "null"),
                                               {{"name", jsonstring(toutf8(item.name))},
                                                {"status", jsonstring(statusof(item, save))},
                                                {"files", files}});
  }
  std::string bytes = std::to_string(item.seed) + "," + csvfield(toutf8(item.name)) + "," + statusof(item, save) +
                      "," + csvfield(hostfiles(item.files, ";"));
  for (const auto& [field, value] : manifestfields(item, ""))
    if (field != "seed") bytes += "," + value;
  return bytes + "\n";
}

std::string manifestformat::tail(bool rows) const {
  if (!json) return {};
  // Rows end without a line feed in JSON, so the tail supplies it; with no rows the whole text is
  // "[\n]\n".
  return rows ? "\n]\n" : "]\n";
}

manifestwriter::manifestwriter(const std::filesystem::path& target, const manifestformat& format, packrecord record)
    : format_(format), record_(std::move(record)) {
  manifest_.emplace(target, naming::user);
  const std::string head = format_.head();
  manifest_->file().write(head.data(), head.size());
}

void manifestwriter::add(const batchitem& item) {
  if (!manifest_) return;
  const std::string row = format_.row(item, record_.rows == 0);
  try {
    manifest_->file().write(row.data(), row.size());
  } catch (...) {
    // Drops the manifest, which may hold half a row, so that a later finish cannot put it in
    // place.
    manifest_.reset();
    throw;
  }
  // Counted only after the write succeeded; zero also marks the first row for the JSON separator.
  ++record_.rows;
}

void manifestwriter::finish(bool complete) {
  if (!manifest_) return;
  const std::string tail = format_.tail(record_.rows > 0);
  manifest_->file().write(tail.data(), tail.size());
  record_.complete = complete;
  // Made only now: a pack killed outright leaves one temporary, not two.
  replacingfile runfile(recordpath(manifest_->target()), naming::user);
  const std::string line = writepackrecord(record_);
  runfile.file().write(line.data(), line.size());
  commitall({&*manifest_, &runfile});
  manifest_.reset();
}

}  // namespace kv
