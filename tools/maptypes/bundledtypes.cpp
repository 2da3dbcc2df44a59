// The bundled map types. Everything that makes them look as they do is here:
// the colours, the texture strengths, the coast cross-section, what the tile
// variants carry and what each obstacle is made of.
#include "typedesc.h"

namespace kv {

namespace {

// Obstacles are drawn on plain ground; the items stand in pixels of the whole
// obstacle picture (a 2 x 1 obstacle is 128 x 64 pixels).
std::vector<obstacledesc> temperateobstacles() {
  // The order of this list is part of the output. drawtiles hands each obstacle its position as an
  // index and appends its tiles in turn, so inserting one in the middle renumbers the tiles of the
  // obstacles after it. Width and height count tiles; the eight footprints here add up to 1 + 1 +
  // 2 + 2 + 4 + 6 + 9 + 9 = 34 tiles.
  return {
      {"boulder", 1, 1, {{rock, 28, 29, 19}}},
      {"oak", 1, 1, {{tree, 28, 28, 21}}},
      {"stones", 2, 1, {{rock, 34, 32, 16}, {rock, 82, 26, 14}, {rock, 96, 40, 11}, {rock, 58, 44, 8}}},
      {"two trees", 1, 2, {{tree, 30, 34, 20}, {bush, 44, 60, 9}, {tree, 30, 86, 19}}},
      {"grove", 2, 2,
       {{tree, 36, 38, 22}, {tree, 88, 34, 20}, {tree, 60, 78, 24}, {bush, 28, 96, 12},
        {tree, 98, 88, 17}}},
      {"crags", 3, 2,
       {{rock, 44, 60, 28}, {rock, 96, 48, 32}, {rock, 146, 66, 26}, {rock, 76, 96, 16},
        {rock, 130, 100, 14}, {rock, 170, 98, 10}}},
      {"wood", 3, 3,
       {{tree, 34, 36, 21}, {tree, 84, 28, 20}, {tree, 134, 34, 22}, {tree, 60, 76, 24},
        {tree, 112, 80, 23}, {tree, 160, 84, 18}, {tree, 30, 110, 20}, {tree, 84, 128, 24},
        {tree, 136, 130, 22}, {bush, 44, 156, 16}, {tree, 112, 162, 15}, {bush, 160, 148, 14}}},
      {"rocky hill", 3, 3,
       {{rock, 40, 46, 20}, {rock, 150, 44, 22}, {rock, 36, 128, 18}, {bush, 64, 150, 9},
        {rock, 96, 92, 44}, {rock, 156, 136, 20}, {rock, 92, 158, 16}, {bush, 130, 162, 8}}},
  };
}

// Repeats the temperate list footprint for footprint, with the same item positions and sizes;
// trees and bushes alike become pines. The two lists are separate data, so a change of layout in
// one does not carry over to the other.
std::vector<obstacledesc> winterobstacles() {
  return {
      {"snowy boulder", 1, 1, {{rock, 28, 29, 19}}},
      {"spruce", 1, 1, {{pine, 28, 28, 21}}},
      {"stones", 2, 1, {{rock, 34, 32, 16}, {rock, 82, 26, 14}, {rock, 96, 40, 11}, {rock, 58, 44, 8}}},
      {"two spruces", 1, 2, {{pine, 30, 34, 20}, {pine, 44, 60, 9}, {pine, 30, 86, 19}}},
      {"spruce stand", 2, 2,
       {{pine, 36, 38, 22}, {pine, 88, 34, 20}, {pine, 60, 78, 24}, {pine, 28, 96, 12},
        {pine, 98, 88, 17}}},
      {"crags", 3, 2,
       {{rock, 44, 60, 28}, {rock, 96, 48, 32}, {rock, 146, 66, 26}, {rock, 76, 96, 16},
        {rock, 130, 100, 14}, {rock, 170, 98, 10}}},
      {"spruce wood", 3, 3,
       {{pine, 34, 36, 21}, {pine, 84, 28, 20}, {pine, 134, 34, 22}, {pine, 60, 76, 24},
        {pine, 112, 80, 23}, {pine, 160, 84, 18}, {pine, 30, 110, 20}, {pine, 84, 128, 24},
        {pine, 136, 130, 22}, {pine, 44, 156, 16}, {pine, 112, 162, 15}, {pine, 160, 148, 14}}},
      {"rocky hill", 3, 3,
       {{rock, 40, 46, 20}, {rock, 150, 44, 22}, {rock, 36, 128, 18}, {pine, 64, 150, 9},
        {rock, 96, 92, 44}, {rock, 156, 136, 20}, {rock, 92, 158, 16}, {pine, 130, 162, 8}}},
  };
}

std::vector<maptypedesc> maketypes() {
  std::vector<maptypedesc> types;

  maptypedesc temperate;
  temperate.stem = "temperate";
  temperate.name = "Умеренный";
  temperate.about = "Умеренный: море, песчаный берег, луга, лес и скалы.";
  // makepalette copies these eight colours to palette entries 8 to 15 in the order given, and
  // typeplanof refers to them by those numbers, so the position of a colour here is its meaning.
  temperate.minimap = {{{28, 78, 140}, {32, 86, 150}, {84, 140, 48}, {96, 152, 56},
                        {214, 196, 136}, {200, 182, 122}, {40, 66, 32}, {96, 92, 86}}};
  // A ramp is known by its position, so the order must follow rampid, and writetype throws unless
  // there are rampcount of them. The entries are laid end to end from 16: water takes 16 to 55,
  // foam 56 to 63, and the flowers end at 179, which leaves room below the limit of 256. The
  // flowers have as many stops as entries, so each entry is exactly one listed colour; with fewer
  // or more stops makepalette would blend them.
  temperate.ramps = {
      {40, {{6, 24, 58}, {14, 50, 105}, {30, 95, 150}, {70, 160, 175}, {135, 205, 200}}},  // water
      {8, {{150, 195, 205}, {250, 252, 248}}},                                            // foam
      {16, {{120, 98, 58}, {196, 172, 112}, {244, 228, 178}}},                            // sand
      {32, {{22, 48, 14}, {62, 108, 30}, {118, 160, 58}, {178, 204, 104}}},               // grass
      {24, {{6, 28, 8}, {32, 82, 24}, {88, 146, 48}, {160, 200, 96}}},                    // leaves
      {32, {{28, 28, 32}, {88, 86, 84}, {150, 146, 138}, {226, 222, 210}}},               // rock
      {4, {{200, 208, 218}, {255, 255, 255}}},                                            // snow
      {8,
       {{240, 212, 48}, {246, 244, 236}, {206, 48, 44}, {150, 96, 206}, {80, 120, 220},
        {236, 140, 40}, {250, 226, 90}, {120, 20, 30}},
       false},  // flowers: yellow, white, red, violet, blue, orange, centre, dark red
  };
  temperate.ground = {0.5, 0.08, 0.12, 0.0, 0.07};
  temperate.water = {0.3, 0.035, 0.06, 0.025};
  // These numbers also set the band of distances that checkcoastedges compares between coast
  // tiles. If the tiles stop matching along their edges, it throws before any file of this type is
  // written.
  temperate.coast = {28, 9, 3, 16, 2.5, 50, false};
  // Each entry makes one tile, even an empty one: six here and six for land put water at tiles 0
  // to 5, land at 6 to 11 and the first coast tile at 12. The first entry of both lists stays
  // bare, because checkcoastedges compares coast edges with that tile pixel for pixel, and the
  // bare water tile also fills up the last row of the sheet.
  temperate.watervariants = {{}, {{crests, 2}}, {}, {{glints, 2}}, {{crests, 1}, {glints, 1}}, {}};
  temperate.landvariants = {{}, {}, {{flowers, 1}}, {{tufts, 2}}, {}, {{pebbles, 1}, {tufts, 1}}};
  temperate.obstacles = temperateobstacles();
  temperate.snowy = false;
  temperate.salt = 0x1000;
  // The list receives a copy, so a field set on temperate after this point would be lost.
  types.push_back(temperate);

  maptypedesc winter;
  winter.stem = "winter";
  winter.name = "Зимний";
  winter.about = "Зимний: холодное море со льдинами, галечный берег, снег, ели и скалы.";
  winter.minimap = {{{24, 52, 74}, {28, 60, 84}, {226, 232, 242}, {212, 220, 234},
                     {150, 180, 196}, {136, 166, 184}, {50, 96, 62}, {100, 104, 112}}};
  // Same slots as in the temperate type with other materials in them: snow stands where grass
  // does, needles where leaves do. The seventh ramp has 16 entries instead of 4, which moves the
  // first entry of the last one from 172 to 184.
  winter.ramps = {
      {40, {{8, 18, 30}, {20, 44, 62}, {44, 82, 104}, {92, 132, 150}, {150, 186, 198}}},  // water
      {8, {{170, 198, 212}, {246, 250, 253}}},                                          // ice
      {16, {{40, 40, 44}, {92, 90, 88}, {150, 146, 140}}},                              // shingle
      {32, {{128, 142, 164}, {180, 192, 212}, {226, 232, 242}, {255, 255, 255}}},       // snow
      {24, {{4, 20, 16}, {18, 50, 36}, {46, 88, 64}, {98, 134, 104}}},                  // needles
      {32, {{30, 32, 38}, {76, 80, 88}, {128, 132, 138}, {190, 194, 198}}},             // rock
      {16, {{150, 166, 190}, {210, 220, 236}, {255, 255, 255}}},                        // snow on things
      {8,
       {{180, 30, 40}, {220, 60, 60}, {120, 20, 30}, {250, 250, 250}, {200, 210, 230},
        {90, 110, 160}, {160, 40, 50}, {60, 20, 20}},
       false},  // berries and such
  };
  winter.ground = {0.7, 0.05, 0.0, 0.09, 0.035};
  winter.water = {0.3, 0.03, 0.05, 0.02};
  winter.coast = {28, 7, 4, 15, 2.5, 50, true};
  winter.watervariants = {{}, {{floes, 1}}, {}, {{crests, 1}, {glints, 1}}, {}, {{glints, 2}}};
  winter.landvariants = {{}, {{ripples, 2}}, {}, {{tracks, 1}}, {}, {{pebbles, 1}, {ripples, 1}}};
  winter.obstacles = winterobstacles();
  winter.snowy = true;
  winter.salt = 0x2000;
  types.push_back(winter);

  return types;
}

}  // namespace

const std::vector<maptypedesc>& bundledtypes() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<maptypedesc> types = maketypes();
  return types;
}

}  // namespace kv
