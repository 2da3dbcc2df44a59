// The XML side the Tiled readers share (maps and tilesets): a document parsed
// and whole-number attributes read, each refused naming the file.
#pragma once

#include <tinyxml2.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

void parsetiledxml(tinyxml2::XMLDocument& doc, std::string_view bytes, const std::string& source);

// The attribute name of e as a whole number, fallback when e has none.
int64_t tiledattribute(const tinyxml2::XMLElement* e, const char* name, int64_t fallback, const std::string& source);

}  // namespace kv
