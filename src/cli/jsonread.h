// Reading back the JSON documents kvrand writes (search results, manifests):
// a plain tree of values, each keeping the exact bytes it was read from, so
// that what is merged is written out again byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

struct jsonvalue {
  enum kind : uint8_t { null, boolean, number, string, array, object } type = null;
  std::string raw;  // the value's bytes as they stood in the document
  std::string text;  // a string's characters (UTF-8), escapes resolved
  std::vector<jsonvalue> items;                            // an array's values
  std::vector<std::pair<std::string, jsonvalue>> members;  // an object's, in document order

  // Declared here, defined where jsonvalue is complete: a pair of a type
  // still being defined may not be asked whether it can be made empty.
  jsonvalue();

  // The member called name of an object; nullptr when there is none.
  const jsonvalue* find(std::string_view name) const;
  // A number that is a whole number in the signed 64-bit range.
  std::optional<int64_t> whole() const;
  // A number as a double (the nearest one).
  std::optional<double> real() const;
};

// The one value of a document, surrounded by white space only. Throws
// refusal naming what it expected and the byte offset where it did not find it.
jsonvalue readjson(std::string_view document);

}  // namespace kv
