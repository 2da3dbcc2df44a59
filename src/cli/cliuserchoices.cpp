#include "cliuserchoices.h"

#include "output/savemodes.h"

namespace kv {

void checksavequestion(const genstate& g, bool yes) {
  // A question nobody can answer refuses the save before the map and its
  // preview are made.
  const text question = checksavefit(g, g.maptypes[g.maptype].tilecount);
  if (!question.empty() && !cliuserchoices(yes).answerable()) throw refusal(unansweredrefusal(question));
}

}  // namespace kv
