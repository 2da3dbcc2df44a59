// kvrand generate: "Сделать!" or "Переделать", then "Сохранить", then a picture.
#pragma once

#include <ostream>

#include "generation/genstate.h"
#include "options.h"

namespace kv {

// Runs on a started-up genstate. Results go to out; errors are thrown.
void generatecommand(genstate& g, const cliopts& opts, std::ostream& out);

}  // namespace kv
