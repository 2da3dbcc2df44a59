/*
 * Holds the fixed table that ties each subcommand's name to its help texts, its needs of the
 * workspace and the code that runs it. Each row's declare is an instance of bindcommand: called
 * with a subcommand, it makes an options record, lets the command declare its options into it and
 * returns a closure that shares ownership of the record. Parsing fills the record afterwards, so
 * the closure must run only once parsing is done. Two compile-time checks guard the table, and
 * callers see it only as the read-only span from commands().
 */
#include "command.h"

#include <iterator>
#include <string_view>

#include "batchcmd.h"
#include "checkcmd.h"
#include "generatecmd.h"
#include "importcmd.h"
#include "initcmd.h"
#include "maketypecmd.h"
#include "mergecmd.h"
#include "savedmapcmds.h"
#include "searchcmd.h"
#include "sheetcmd.h"
#include "statscmd.h"
#include "typescmd.h"

namespace kv {

namespace {

// The initialisers must name the fields in the order commandrow declares them. A field left out
// keeps its default, so only batch, search and sheet stop on Ctrl-C. The same three share the
// workspace lock, while the other rows that use the workspace take it exclusively. A footer may be
// nullptr, as in extract, so it has to be tested before it is called.
constexpr commandrow rows[] = {
    {.name = "types",
     .description = "List the map types, one line each",
     .footer = typesfooter,
     .workspace = workspaceuse::startup,
     .lock = lockuse::exclusive,
     .declare = bindcommand<typesoptions, declaretypes, typescommand>},
    {.name = "init",
     .description = "Make a folder a workspace, with the bundled map types",
     .footer = initfooter,
     .workspace = workspaceuse::none,
     .lock = lockuse::none,
     .declare = bindcommand<initoptions, declareinit, initcommand>},
    {.name = "check",
     .description = "Check map types and explain every problem",
     .footer = checkfooter,
     .workspace = workspaceuse::mapsfolder,
     .lock = lockuse::exclusive,
     .declare = bindcommand<checkoptions, declarecheck, checkcommand>},
    {.name = "make-type",
     .description = "Make a map type from a painted tile set (PNG) or a Tiled tileset",
     .footer = maketypefooter,
     .workspace = workspaceuse::mapsfolder,
     .lock = lockuse::exclusive,
     .declare = bindcommand<maketypeoptions, declaremaketype, maketypecommand>},
    {.name = "generate",
     .description = "Generate a map; optionally save it and draw it",
     .footer = generatefooter,
     .workspace = workspaceuse::startup,
     .lock = lockuse::exclusive,
     .declare = bindcommand<generateoptions, declaregenerate, generatecommand>},
    {.name = "inspect",
     .description = "Show what a saved map holds",
     .footer = inspectfooter,
     .workspace = workspaceuse::none,
     .lock = lockuse::none,
     .declare = bindcommand<inspectoptions, declareinspect, inspectcommand>},
    {.name = "extract",
     .description = "Write the files of a .kvmap container into a folder",
     .footer = nullptr,
     .workspace = workspaceuse::none,
     .lock = lockuse::none,
     .declare = bindcommand<extractoptions, declareextract, extractcommand>},
    {.name = "render",
     .description = "Draw a saved map with its tile sheet as PNG",
     .footer = savedmapfooter,
     .workspace = workspaceuse::none,
     .lock = lockuse::none,
     .declare = bindcommand<renderoptions, declarerender, rendercommand>},
    {.name = "export",
     .description = "Write a saved map as a Tiled map (.tmx) with its tileset (.tsx and -tiles.png)",
     .footer = savedmapfooter,
     .workspace = workspaceuse::none,
     .lock = lockuse::none,
     .declare = bindcommand<exportoptions, declareexport, exportcommand>},
    {.name = "import",
     .description = "Save a map edited in Tiled (.tmx or .tmj) in the game's formats",
     .footer = importfooter,
     .workspace = workspaceuse::startup,
     .lock = lockuse::exclusive,
     .declare = bindcommand<importoptions, declareimport, importcommand>},
    {.name = "stats",
     .description = "Generate a map and tell what it is like",
     .footer = statsfooter,
     .workspace = workspaceuse::startup,
     .lock = lockuse::exclusive,
     .declare = bindcommand<statsoptions, declarestats, statscommand>},
    {.name = "batch",
     .description = "Make a map pack: one map per seed",
     .footer = batchfooter,
     .workspace = workspaceuse::startup,
     .lock = lockuse::sidebyside,
     .stopsonctrlc = true,
     .declare = bindcommand<batchoptions, declarebatch, batchcommand>},
    {.name = "search",
     .description = "Find seeds whose maps meet conditions",
     .footer = searchfooter,
     .workspace = workspaceuse::startup,
     .lock = lockuse::sidebyside,
     .stopsonctrlc = true,
     .declare = bindcommand<searchoptions, declaresearch, searchcommand>},
    {.name = "sheet",
     .description = "Draw the minimaps of many seeds on one picture",
     .footer = sheetfooter,
     .workspace = workspaceuse::startup,
     .lock = lockuse::sidebyside,
     .stopsonctrlc = true,
     .declare = bindcommand<sheetoptions, declaresheet, sheetcommand>},
    {.name = "merge",
     .description = "Join the results of shards into those of one run",
     .footer = mergefooter,
     .workspace = workspaceuse::none,
     .lock = lockuse::none,
     .declare = bindcommand<mergeoptions, declaremerge, mergecommand>},
};

// A command that reads or starts up the workspace holds its lock: otherwise
// it could read files another run is replacing, or empty a folder that run
// works in.
constexpr bool workspacelocked() {
  // The rule runs one way: a row with workspaceuse::startup and lockuse::none fails, while one
  // that takes a lock without using the workspace would pass.
  for (const commandrow& r : rows)
    if (r.workspace != workspaceuse::none && r.lock == lockuse::none) return false;
  return true;
}
static_assert(workspacelocked(), "a command that uses the workspace must take its lock");

constexpr bool namesdiffer() {
  // Compares each pair once, as j starts at i + 1. The string_view makes == compare characters;
  // two plain const char pointers would compare addresses. The match is exact, so names that
  // differ only in case pass.
  for (size_t i = 0; i < std::size(rows); ++i)
    for (size_t j = i + 1; j < std::size(rows); ++j)
      if (std::string_view(rows[i].name) == rows[j].name) return false;
  return true;
}
// Evaluated by the compiler, so a row added with a name already taken stops the build instead of
// clashing when the program runs.
static_assert(namesdiffer(), "two commands share a name");

}  // namespace

// The span points into static storage, so the rows stay valid for the whole run, and its length
// follows the table when a row is added.
std::span<const commandrow> commands() { return rows; }

}  // namespace kv
