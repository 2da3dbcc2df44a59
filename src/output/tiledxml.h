// The XML side the Tiled readers share (maps and tilesets): a document parsed
// and whole-number attributes read, each refused naming the file.
#pragma once

#include <tinyxml2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

// The root element of a document as a scan before the parse finds it.
struct xmlroot {
  std::string_view name;
  std::vector<std::pair<std::string_view, std::string_view>> attributes;

  // The attribute name as a whole number, -1 when it has none or another value.
  int64_t number(std::string_view name) const;
};

// How many nodes (elements, attributes, texts, comments) a document with
// this root may hold, and what it describes, for the refusal ("карты 1 × 1").
struct xmlallowance {
  uint64_t nodes = 0;
  std::string what;
};
using xmlbudget = std::function<xmlallowance(const xmlroot&)>;

// The nodes a document needs beside those of its cells or tiles: the map's
// other layers, properties and an embedded tileset's tiles.
constexpr uint64_t tiledbasenodes = uint64_t{1} << 18;

// The nodes a map document (.tmx) may hold: two per cell its declared size
// has, beside the base; a size out of bounds is refused naming source.
xmlallowance tmxallowance(const xmlroot& root, const std::string& source);

// The nodes a tileset document (.tsx) may hold: a few per tile it declares.
xmlallowance tsxallowance(const xmlroot& root);

// Parses bytes into doc. A scan first counts the nodes the parse would make
// and refuses, before it makes one, a document of more than budget allows:
// a parsed node costs a hundred bytes or so, and junk of a few megabytes must
// not cost gigabytes.
void parsetiledxml(tinyxml2::XMLDocument& doc, std::string_view bytes, const std::string& source,
                   const xmlbudget& budget);

// The attribute name of e as a whole number, fallback when e has none.
int64_t tiledattribute(const tinyxml2::XMLElement* e, const char* name, int64_t fallback, const std::string& source);

}  // namespace kv
