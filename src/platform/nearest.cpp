/*
 * Computes edit distance with three rolling rows and picks the closest candidate under a limit
 * that tightens for short words.
 */
#include "platform/nearest.h"

#include <algorithm>
#include <vector>

namespace kv {

size_t editdistance(std::string_view a, std::string_view b) {
  // Rows of the table of edits between prefixes, the last two kept for swaps.
  std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t replace = last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, replace});
      // A swap adds one edit to the prefixes two shorter: "ab" to "ba" takes before[0] + 1 = 1
      // instead of 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    before.swap(last);
    last.swap(row);
  }
  return last[b.size()];
}

std::optional<std::string> nearestword(std::string_view word, std::span<const std::string> candidates) {
  std::optional<std::string> best;
  size_t bestdistance = 3;
  for (const std::string& c : candidates) {
    const size_t d = editdistance(word, c);
    // A word of 4 letters allows one edit, since 2 * 2 < 4 fails; 5 letters allow two.
    if (d < bestdistance && 2 * d < word.size()) {
      best = c;
      bestdistance = d;
    }
  }
  return best;
}

}  // namespace kv
