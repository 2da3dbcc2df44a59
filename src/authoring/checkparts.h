// The pieces of the map-type checker, one file each: the description file,
// the rule files, and the binary files (palette, obstacles, sheet, passability).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "authoring/typecheck.h"
#include "platform/text.h"

namespace kv {

// Where findings go, and the files of the type being checked.
struct checkctx {
  text mapsdir;
  typereport& report;

  void add(severity level, const std::string& file, int line, const std::string& key,
           const std::string& message, const std::string& advice) const;
  void error(const std::string& file, int line, const std::string& key, const std::string& message,
             const std::string& advice) const {
    add(severity::error, file, line, key, message, advice);
  }
  void warning(const std::string& file, int line, const std::string& key,
               const std::string& message, const std::string& advice) const {
    add(severity::warning, file, line, key, message, advice);
  }
  // An error that breaks every map of the type.
  void breaking(const std::string& file, int line, const std::string& key, const std::string& message,
                const std::string& advice) const;
};

// A program path as shown: UTF-8, "/" between folders.
std::string shownpath(const text& path);
// A value quoted for a message: UTF-8 in double quotes.
std::string quotedtext(const text& value);

// What the description file says, entry by entry with its line.
struct describedkey {
  text value;
  int32_t number = 0;
  int line = 0;
  bool given = false;
};
struct description {
  describedkey name, palette, landfirst, landrange, waterfirst, waterrange, tilecount,
      landrules, shorerules, blocks, pass, obstacles;
};

// Reads the description file mapsdir + "randomizer\" + nfoname, reporting its
// encoding, unknown or misspelt keys, repeated keys and numbers that are not.
description checkdescription(const checkctx& c, const text& nfoname);

// The rule files: line ends, the form of each line, the values; then reads
// them with the loader's reader into c.report.type. A missing file is the
// caller's finding. Return whether the file was read.
bool checklandrules(const checkctx& c, const text& path, const std::string& key);
bool checkshorerules(const checkctx& c, const text& path, const std::string& key);
// Contradicting and never-matching rules and the masks no shore rule covers.
void checkrulemeaning(const checkctx& c, const text& landpath, const text& shorepath);

// The binary files, read into c.report.type where they can be.
void checkpalette(const checkctx& c, const text& path, const std::string& key);
void checkobstacles(const checkctx& c, const text& path, const std::string& key);
void checksheet(const checkctx& c, const text& path, const std::string& key, bool palettegiven);
void checkpassability(const checkctx& c, const text& path, const std::string& key);

// Edit distance of two byte strings, for suggesting the nearest known key.
int editdistance(const text& a, const text& b);

}  // namespace kv
