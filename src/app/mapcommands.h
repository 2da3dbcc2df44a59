// The commands behind the window's buttons, which kvrand runs the same way:
// "Сделать!", the new seed of "Переделать", and "Сохранить".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generation/genstate.h"
#include "output/commands.h"
#include "platform/text.h"

namespace kv {

// "Сделать!": the random source starts at the seed setting and the map is
// generated (generatemap).
void makemap(genstate& g);

// The first step of "Переделать": a seed from the clock becomes the seed
// setting, and is returned for the seed field; makemap then rebuilds the
// same map from it now and later.
int32_t freshseed(genstate& g);

// "Сохранить": savemap, then the preview bitmap is deleted if it still exists.
// Returns the program paths of the files saved.
std::vector<text> savecommand(genstate& g, userchoices& ask);

// A state to build a map in away from the window's (on a worker thread):
// these settings and catalogue, no grids and no map.
genstate buildstate(const gensettings& settings, const gencatalogue& catalogue);

// Takes what was built in work into g once it is complete: the map, the grids'
// storage and the random source.
void adoptmap(genstate& g, genstate&& work);

// The classic size question for showing, in UTF-8 with plain line breaks.
std::string questionforshow(const text& question);

// The refusal of a save whose question nobody can answer: the question, and
// how a script answers it.
std::string unansweredrefusal(const text& question);

}  // namespace kv
