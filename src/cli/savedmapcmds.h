// kvrand's commands on saved maps: inspect, extract, render and export. They
// enter no workspace and take no lock; the map types under maps/ in the
// current folder, where there are any, name the map's type and give its tiles.
#pragma once

#include <cstdint>
#include <string>

#include "command.h"

namespace kv {

struct inspectoptions {
  std::string file;  // the saved map, host path
  bool json = false;
};

struct extractoptions {
  std::string file;    // the container
  std::string folder;  // the folder to write into
};

struct renderoptions {
  std::string file;
  std::string output;  // the picture
  int32_t tilesize = 64;
};

struct exportoptions {
  std::string file;
  std::string output;  // the Tiled map
  bool force = false;  // replace side files an earlier export did not write
};

std::string inspectfooter();
std::string savedmapfooter();  // render and export

void declareinspect(CLI::App& sub, inspectoptions& o);
void declareextract(CLI::App& sub, extractoptions& o);
void declarerender(CLI::App& sub, renderoptions& o);
void declareexport(CLI::App& sub, exportoptions& o);

int inspectcommand(commandenv& env, const inspectoptions& o);
int extractcommand(commandenv& env, const extractoptions& o);
int rendercommand(commandenv& env, const renderoptions& o);
int exportcommand(commandenv& env, const exportoptions& o);

}  // namespace kv
