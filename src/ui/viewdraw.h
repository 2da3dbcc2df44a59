// The map view's frame, drawn one of three ways by its zoom:
//
//   coarse   zoomed out, without tints: each pixel the mean colour of the
//            b x b cells under it, from a picture made once per level
//            (composecoarse, makecoarse);
//   sampled  a pixel a cell, or zoomed out with tints or beyond the coarse
//            picture's size: each pixel the mean colour of the tile of the
//            cell at its middle, tinted (composesampled);
//   tiles    zoomed in: whole tiles scaled to the zoom, a row of pixels at a
//            time, with tinted copies of the tiles where tints are shown
//            (composetiles).
//
// Each fills every pixel of the frame (Format_RGB32): the picture where it
// is, viewbackground around it. The tiles at each size come from a tilecache,
// decoded and scaled when first drawn, by the same code that draws kvrand's
// pictures, so the tiles way at a whole number of pixels a cell shows the
// picture's own pixels.
#pragma once

#include <QImage>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "generation/genmap.h"
#include "output/tilesheet.h"
#include "ui/overlays.h"

namespace kv {

inline constexpr uint32_t viewbackground = 0xFF404040;

// Tiles at one size, 0xFFRRGGBB, made when first drawn.
struct tilecache {
  int size = 0;
  const tilesheet* sheet = nullptr;  // nullptr: grey tiles
  std::unordered_map<uint16_t, std::vector<uint32_t>> tiles;
  std::vector<const uint32_t*> lookup = std::vector<const uint32_t*>(65536);  // by tile number; nullptr: not made yet
  // Tiles with tints laid over them, by tinting::key.
  std::unordered_map<uint64_t, std::vector<uint32_t>> tinted;
};

// Tile n of the cache's size, made now if it is not yet.
const uint32_t* maketile(tilecache& cache, uint16_t n);
inline const uint32_t* tileof(tilecache& cache, uint16_t n) {
  const uint32_t* t = cache.lookup[n];
  return t ? t : maketile(cache, n);
}

// The coarse picture at b cells a pixel.
struct coarselevel {
  int64_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// Each pixel the rounded mean colour of the b x b cells under it (fewer at
// the right and bottom edges): of the 2 x 2 pixels of finer, the level at
// b / 2, when given; else of the cells' tiles at one pixel, from means.
coarselevel makecoarse(const genmap& map, tilecache& means, int b, const coarselevel* finer);

// at.den cells a pixel, at.num 1.
void composecoarse(QImage& frame, const frameplace& at, const coarselevel& level);
// at.den cells a pixel (at.num 1); means holds the tiles at one pixel.
void composesampled(QImage& frame, const frameplace& at, const genmap& map, tilecache& means, const tinting& tints);
// at.num pixels a cell (at.den 1); cache holds the tiles at at.num pixels.
void composetiles(QImage& frame, const frameplace& at, const genmap& map, tilecache& cache, const tinting& tints);

}  // namespace kv
