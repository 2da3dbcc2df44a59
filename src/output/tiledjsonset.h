// The JSON side the Tiled tileset readers share: a document parsed within a
// bound on its values, and a tileset object read as a map needs it or whole,
// as make-type does. Each refusal names the file.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "output/tiledread.h"
#include "output/tsxread.h"

namespace kv {

// A JSON document of at most maxtiledjsonvalues values, nesting at most 256
// deep, counted before it is parsed.
nlohmann::json parsetiledjson(std::string_view bytes, const std::string& source);
constexpr uint64_t maxtiledjsonvalues = uint64_t{1} << 22;

// A tileset object (a .tsj, or one embedded in a JSON map): what a map's
// reader needs, and the whole definition make-type needs.
tiledtileset tsjtilesetof(const nlohmann::json& set, const std::string& source);
tsxdefinition tsjdefinitionof(const nlohmann::json& set, const std::string& source);

}  // namespace kv
