/*
 * Guards and wraps tinyxml2 for the Tiled readers. parsetiledxml first runs scannodes over the raw
 * bytes, which counts nodes without building any and, at the first element, asks the caller's
 * budget how many are allowed; only a document within that number reaches the real parse.
 * Afterwards tiledattribute reads whole numbers from the parsed elements.
 */
#include "output/tiledxml.h"

#include <charconv>

#include "output/tiledread.h"

namespace kv {

int64_t xmlroot::number(std::string_view wanted) const {
  for (const auto& [n, v] : attributes)
    if (n == wanted) {
      int64_t out = 0;
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
      // The whole value must be the number: "12px", an empty value or one too large for 64 bits
      // gives -1.
      return ec == std::errc() && end == v.data() + v.size() ? out : -1;
    }
  return -1;
}

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Counts the nodes of a document as tinyxml2 would make them, or more (a
// malformed one is left to the parse to refuse), and asks budget at the root.
void scannodes(std::string_view b, const std::string& source, const xmlbudget& budget) {
  uint64_t nodes = 0;
  // Unlimited until the root is met; what came before it is counted and judged then.
  xmlallowance allowed{UINT64_MAX, ""};
  bool rooted = false;
  xmlroot root;
  const auto check = [&] {
    if (nodes > allowed.nodes)
      tiledfail(source, "в документе больше " + std::to_string(allowed.nodes) + " узлов XML, а " + allowed.what +
                            " столько не нужно");
  };
  const auto count = [&] {
    ++nodes;
    check();
  };
  size_t at = 0;
  const auto skipto = [&](std::string_view end) {
    const size_t e = b.find(end, at);
    // Without its end mark a construct swallows the rest, which ends the scan.
    at = e == std::string_view::npos ? b.size() : e + end.size();
  };
  while (at < b.size()) {
    const size_t lt = b.find('<', at);
    const size_t text = b.find_first_not_of(" \t\r\n", at);
    // Blank text between tags is not counted; text after the last tag is, as lt is then npos, the
    // largest value.
    if (text != std::string_view::npos && text < lt) count();
    if (lt == std::string_view::npos) break;
    at = lt;
    const std::string_view rest = b.substr(at);
    if (rest.starts_with("<!--")) {
      count();
      skipto("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      count();
      skipto("]]>");
    } else if (rest.starts_with("<?")) {
      count();
      skipto("?>");
    } else if (rest.starts_with("</") || rest.starts_with("<!")) {
      if (rest[1] == '!') count();
      skipto(">");
    } else {
      ++at;
      const size_t start = at;
      while (at < b.size() && !space(b[at]) && b[at] != '>' && b[at] != '/') ++at;
      const std::string_view name = b.substr(start, at - start);
      std::vector<std::pair<std::string_view, std::string_view>> attributes;
      while (at < b.size()) {
        if (space(b[at]) || b[at] == '/') {
          ++at;
          continue;
        }
        if (b[at] == '>' || b[at] == '<') {
          // A '<' is left in place, so a tag lacking its '>' ends where the next begins.
          at += b[at] == '>';
          break;
        }
        const size_t from = at;
        while (at < b.size() && !space(b[at]) && b[at] != '=' && b[at] != '>' && b[at] != '/') ++at;
        const std::string_view attribute = b.substr(from, at - from);
        while (at < b.size() && space(b[at])) ++at;
        if (at >= b.size() || b[at] != '=') continue;
        ++at;
        while (at < b.size() && space(b[at])) ++at;
        if (at >= b.size() || (b[at] != '"' && b[at] != '\'')) continue;
        // Looks for the same quote that opened the value, so a '>' or '/' inside it does not end
        // the tag.
        const size_t close = b.find(b[at], at + 1);
        if (close == std::string_view::npos) {
          at = b.size();
          break;
        }
        if (!rooted) attributes.emplace_back(attribute, b.substr(at + 1, close - at - 1));
        at = close + 1;
        count();
      }
      // The element itself, after its attributes: a tile element with a gid counts 2, the two per
      // cell tmxallowance grants.
      count();
      if (!rooted) {
        rooted = true;
        root = {name, std::move(attributes)};
        allowed = budget(root);
        // Applies the new bound at once to the nodes already counted, the root's attributes among
        // them.
        check();
      }
    }
  }
}

}  // namespace

void parsetiledxml(tinyxml2::XMLDocument& doc, std::string_view bytes, const std::string& source,
                   const xmlbudget& budget) {
  // Has to come before Parse, which allocates the nodes.
  scannodes(bytes, source, budget);
  if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS)
    tiledfail(source, std::string("не читается как XML (") + doc.ErrorStr() + ")");
}

int64_t tiledattribute(const tinyxml2::XMLElement* e, const char* name, int64_t fallback, const std::string& source) {
  const char* v = e->Attribute(name);
  // The fallback serves only an absent attribute; one that is present but unreadable is refused.
  if (!v) return fallback;
  int64_t n = 0;
  if (e->QueryInt64Attribute(name, &n) != tinyxml2::XML_SUCCESS)
    tiledfail(source, std::string("атрибут ") + name + "=\"" + v + "\" не число");
  return n;
}

}  // namespace kv
