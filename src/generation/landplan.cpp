// The symmetry, mask and sea border of a build (generation/landplan.h) as
// steps over classmap.

#include "generation/landplan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "generation/buildmap.h"
#include "generation/pipeline.h"
#include "platform/errors.h"

namespace kv {
namespace {

struct symmetryinfo {
  symmetry sym;
  const char* name;
};

constexpr std::array<symmetryinfo, 6> names{{
    {symmetry::none, "none"},
    {symmetry::mirrorx, "mirror-x"},
    {symmetry::mirrory, "mirror-y"},
    {symmetry::mirrorxy, "mirror-xy"},
    {symmetry::rotate180, "rotate180"},
    {symmetry::rotate90, "rotate90"},
}};

// dst[i] := src[i] for i in [0, n), or dst[-i] := src[i] with reversed.
// The two never overlap.
void copyrun(uint8_t* dst, const uint8_t* src, int64_t n, bool reversed) {
  if (reversed) {
    // Eight bytes at a time, their order turned round in a register.
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t v;
      std::memcpy(&v, src + i, 8);
      v = __builtin_bswap64(v);
      std::memcpy(dst - i - 7, &v, 8);
    }
    for (; i < n; ++i) dst[-i] = src[i];
  } else {
    std::memcpy(dst, src, static_cast<size_t>(n));
  }
}

// Turns 16 x 16 cells about their diagonal: row i of the tile starts at
// from + i * stride, and its byte j becomes byte i of row j, which starts at
// to + j * tostride. Either stride may be negative, which turns the tile's
// rows round as well. Four rounds of interleaving two rows half a tile apart
// move every byte to its place.
inline void turntile(const uint8_t* from, int64_t stride, uint8_t* to, int64_t tostride) {
#if defined(__SSE2__)
  __m128i r[16];
  for (int i = 0; i < 16; ++i) r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * stride));
  for (int round = 0; round < 4; ++round) {
    __m128i t[16];
    for (int i = 0; i < 8; ++i) {
      t[2 * i] = _mm_unpacklo_epi8(r[i], r[i + 8]);
      t[2 * i + 1] = _mm_unpackhi_epi8(r[i], r[i + 8]);
    }
    std::copy(t, t + 16, r);
  }
  for (int j = 0; j < 16; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j * tostride), r[j]);
#else
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i) to[j * tostride + i] = from[i * stride + j];
#endif
}

// Blocks of 64 x 64 cells, a cache line wide: a block is read into a buffer
// a whole line at a time, turned there, and written out a whole line at a
// time. Reading or writing a column of the map straight would touch a line
// for every cell, and with a power-of-two width all of them in one set of
// the cache, which holds only a few.
constexpr int64_t blockside = 64;
struct block {
  alignas(64) uint8_t b[blockside * blockside];
};

// to := from turned about its diagonal, as turntile does it.
void turnblock(const uint8_t* from, int64_t stride, uint8_t* to, int64_t tostride) {
  for (int64_t i = 0; i < blockside; i += 16)
    for (int64_t j = 0; j < blockside; j += 16) turntile(from + i * stride + j, stride, to + j * tostride + i, tostride);
}
void readblock(block& into, const uint8_t* from, int64_t n) {
  for (int64_t i = 0; i < blockside; ++i) std::memcpy(into.b + i * blockside, from + i * n, blockside);
}
void writeblock(uint8_t* to, int64_t n, const block& from) {
  for (int64_t i = 0; i < blockside; ++i) std::memcpy(to + i * n, from.b + i * blockside, blockside);
}

// rotate90 on an n x n map: every cell takes the value of the first cell in
// grid order of its orbit, the cells (x, y), (n-1-y, x), (n-1-x, n-1-y) and
// (y, n-1-x) the quarter turns map onto each other. The top-left quarter (its
// wider half when n is odd) holds one cell of each orbit; the first is that
// cell when y <= x, else its image (n-1-y, x) in the top rows. So the cells
// below the quarter's diagonal take their images first, then the quarter is
// turned into the other three. The first step and two of the turns run down
// columns: they go by blocks; the cells of blocks cut by the diagonal or an
// edge go one by one.
void turnquarters(uint8_t* c, int64_t n) {
  const int64_t qw = (n + 1) / 2, qh = n / 2, b = blockside;
  block in, out;
  for (int64_t y0 = 0; y0 < qh; y0 += b)
    for (int64_t x0 = 0; x0 < std::min(y0 + b, qw); x0 += b) {
      if (x0 + b <= y0 && y0 + b <= qh) {
        // Rows x0.. of the top-right quarter from column n-64-y0: byte k of
        // row i is the image of (x0+i, y0+63-k); turned, row k goes to y0+63-k.
        readblock(in, c + x0 * n + (n - b - y0), n);
        turnblock(in.b, b, out.b, b);
        writeblock(c + (y0 + b - 1) * n + x0, -n, out);
        continue;
      }
      for (int64_t y = y0; y < std::min(y0 + b, qh); ++y)
        for (int64_t x = x0; x < std::min({x0 + b, y, qw}); ++x) c[y * n + x] = c[x * n + (n - 1 - y)];
    }
  for (int64_t x0 = 0; x0 < qw; x0 += b)
    for (int64_t y0 = 0; y0 < qh; y0 += b) {
      if (x0 + b <= qw && y0 + b <= qh) {
        // Column x0+j of the quarter, upwards, is row x0+j on the right;
        // downwards, row n-1-x0-j at the bottom.
        readblock(in, c + y0 * n + x0, n);
        turnblock(in.b + (b - 1) * b, -b, out.b, b);
        writeblock(c + x0 * n + (n - b - y0), n, out);
        turnblock(in.b, b, out.b, b);
        writeblock(c + (n - 1 - x0) * n + y0, -n, out);
        continue;
      }
      for (int64_t y = y0; y < std::min(y0 + b, qh); ++y)
        for (int64_t x = x0; x < std::min(x0 + b, qw); ++x) {
          c[x * n + (n - 1 - y)] = c[y * n + x];
          c[(n - 1 - x) * n + y] = c[y * n + x];
        }
    }
  for (int64_t y = 0; y < qh; ++y) copyrun(c + (n - 1 - y) * n + (n - 1), c + y * n, qw, true);
}

// The distinct cells of the orbit of cell i, in no particular order; returns
// how many.
int orbitof(symmetry s, int64_t w, int64_t h, int64_t i, int64_t* m) {
  const int64_t x = i % w, y = i / w;
  int k = 0;
  const auto add = [&](int64_t cx, int64_t cy) {
    const int64_t c = cy * w + cx;
    for (int j = 0; j < k; ++j)
      if (m[j] == c) return;
    m[k++] = c;
  };
  add(x, y);
  switch (s) {
    case symmetry::none: break;
    case symmetry::mirrorx: add(w - 1 - x, y); break;
    case symmetry::mirrory: add(x, h - 1 - y); break;
    case symmetry::mirrorxy:
      add(w - 1 - x, y);
      add(x, h - 1 - y);
      add(w - 1 - x, h - 1 - y);
      break;
    case symmetry::rotate180: add(w - 1 - x, h - 1 - y); break;
    case symmetry::rotate90:
      add(w - 1 - y, x);
      add(w - 1 - x, w - 1 - y);
      add(y, w - 1 - x);
      break;
  }
  return k;
}

// A first cell of the orbit m (in grid order) still water takes the value of
// the first other cell that is not; then every cell takes the first cell's
// value. Returns the cells that copy changed; with joined, every cell that
// changed is appended there.
int64_t joinorbit(uint8_t* c, const int64_t* m, int k, std::vector<int64_t>* joined) {
  int64_t first = m[0];
  for (int j = 1; j < k; ++j) first = std::min(first, m[j]);
  if (c[first] == water) {
    int64_t from = -1;
    for (int j = 0; j < k; ++j)
      if (m[j] != first && c[m[j]] != water && (from < 0 || m[j] < from)) from = m[j];
    if (from >= 0) {
      c[first] = c[from];
      if (joined) joined->push_back(first);
    }
  }
  const uint8_t v = c[first];
  int64_t changed = 0;
  for (int j = 0; j < k; ++j) {
    if (c[m[j]] == v) continue;
    ++changed;
    c[m[j]] = v;
    if (joined) joined->push_back(m[j]);
  }
  return changed;
}

}  // namespace

const char* symmetryname(symmetry s) { return names[static_cast<size_t>(s)].name; }

std::optional<symmetry> symmetrynamed(const std::string& name) {
  for (const symmetryinfo& i : names)
    if (name == i.name) return i.sym;
  return std::nullopt;
}

const std::vector<symmetry>& symmetries() {
  static const std::vector<symmetry> all = [] {
    std::vector<symmetry> v;
    for (const symmetryinfo& i : names) v.push_back(i.sym);
    return v;
  }();
  return all;
}

landmask maskfromrgba(int32_t width, int32_t height, const std::vector<uint8_t>& rgba, std::string source) {
  landmask m;
  m.width = width;
  m.height = height;
  m.source = std::move(source);
  const auto cells = static_cast<size_t>(int64_t{width} * height);
  m.light.resize(cells);
  for (size_t i = 0; i < cells && 4 * i + 3 < rgba.size(); ++i) {
    const uint8_t* p = rgba.data() + 4 * i;
    const uint32_t brightness = 299u * p[0] + 587u * p[1] + 114u * p[2];
    m.light[i] = p[3] != 0 && brightness >= 128u * 1000u;
  }
  return m;
}

void checklandplan(const gensettings& g) {
  if (g.plan.sym == symmetry::rotate90 && g.mapwidth != g.mapheight)
    throw refusal("Симметрия rotate90 только для квадратной карты, а эта " + std::to_string(g.mapwidth) +
                  " × " + std::to_string(g.mapheight) + ".");
  if (g.plan.margin < 0) throw refusal("Поле моря не может быть отрицательным.");
  if (g.plan.mask && (g.plan.mask->width < 1 || g.plan.mask->height < 1 ||
                      g.plan.mask->light.size() != static_cast<size_t>(int64_t{g.plan.mask->width} * g.plan.mask->height)))
    throw refusal("Маска суши пуста.");
}

void drawmask(genstate& g) {
  const landmask& m = *g.plan.mask;
  const int32_t w = g.mapwidth, h = g.mapheight;
  std::vector<int32_t> column(static_cast<size_t>(w));
  for (int32_t x = 0; x < w; ++x) column[static_cast<size_t>(x)] = static_cast<int32_t>(int64_t{x} * m.width / w);
  int64_t drawn = -1;  // the mask row the row above was drawn from
  for (int32_t y = 0; y < h; ++y) {
    const int64_t from = int64_t{y} * m.height / h;
    uint8_t* row = g.classmap.data() + int64_t{y} * w;
    // A mask smaller than the map gives several rows alike: copied.
    if (from == drawn) {
      std::memcpy(row, row - w, static_cast<size_t>(w));
      continue;
    }
    drawn = from;
    const uint8_t* light = m.light.data() + from * m.width;
    for (int32_t x = 0; x < w; ++x) row[x] = light[column[static_cast<size_t>(x)]] ? land : water;
  }
}

// The first cell of an orbit lies in the top rows, the left columns or (for
// mirror-xy) the top-left quarter, so the copies run row by row from there.
void copyorbits(genstate& g) {
  const int64_t w = g.mapwidth, h = g.mapheight;
  uint8_t* c = g.classmap.data();
  const auto mirrorrows = [&](int64_t rows) {
    for (int64_t y = 0; y < rows; ++y) copyrun(c + y * w + w - 1, c + y * w, w / 2, true);
  };
  const auto mirrorcolumns = [&] {
    for (int64_t y = 0; y < h / 2; ++y) copyrun(c + (h - 1 - y) * w, c + y * w, w, false);
  };
  switch (g.plan.sym) {
    case symmetry::none: break;
    case symmetry::mirrorx: mirrorrows(h); break;
    case symmetry::mirrory: mirrorcolumns(); break;
    case symmetry::mirrorxy:
      mirrorrows((h + 1) / 2);
      mirrorcolumns();
      break;
    case symmetry::rotate180: copyrun(c + w * h - 1, c, w * h / 2, true); break;
    case symmetry::rotate90: turnquarters(c, w); break;
  }
}

// A first cell that only took the value of another one is not counted.
bool joinorbits(genstate& g, const std::vector<int64_t>& cells, std::vector<int64_t>* joined) {
  uint8_t* c = g.classmap.data();
  int64_t changed = 0;
  int64_t m[4];
  for (const int64_t i : cells)
    changed += joinorbit(c, m, orbitof(g.plan.sym, g.mapwidth, g.mapheight, i, m), joined);
  return changed != 0;
}

void fillmargin(genstate& g, uint8_t v) {
  const int64_t w = g.mapwidth, h = g.mapheight;
  const int64_t m = std::min<int64_t>(g.plan.margin, std::max(w, h));
  if (m <= 0) return;
  uint8_t* c = g.classmap.data();
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* row = c + y * w;
    if (y < m || y >= h - m) {
      std::memset(row, v, static_cast<size_t>(w));
    } else {
      std::memset(row, v, static_cast<size_t>(std::min(m, w)));
      std::memset(row + std::max<int64_t>(w - m, 0), v, static_cast<size_t>(std::min(m, w)));
    }
  }
}

int32_t symmetricimages(symmetry s, int32_t mapwidth, int32_t mapheight, const cellrect& r,
                        std::array<cellrect, 4>& out) {
  const int64_t w = mapwidth, h = mapheight;
  auto mx = [&](const cellrect& a) { return cellrect{w - a.x - a.w, a.y, a.w, a.h}; };
  auto my = [&](const cellrect& a) { return cellrect{a.x, h - a.y - a.h, a.w, a.h}; };
  // A quarter turn: cell (x, y) goes to (n - 1 - y, x).
  auto turn = [&](const cellrect& a) { return cellrect{w - a.y - a.h, a.x, a.h, a.w}; };
  int32_t n = 0;
  out[n++] = r;
  switch (s) {
    case symmetry::none: break;
    case symmetry::mirrorx: out[n++] = mx(r); break;
    case symmetry::mirrory: out[n++] = my(r); break;
    case symmetry::mirrorxy:
      out[n++] = mx(r);
      out[n++] = my(r);
      out[n++] = mx(my(r));
      break;
    case symmetry::rotate180: out[n++] = mx(my(r)); break;
    case symmetry::rotate90:
      out[n++] = turn(r);
      out[n++] = turn(turn(r));
      out[n++] = turn(turn(turn(r)));
      break;
  }
  // A rectangle that is its own image is placed once.
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    bool seen = false;
    for (int32_t j = 0; j < kept; ++j) seen = seen || out[j] == out[i];
    if (!seen) out[kept++] = out[i];
  }
  return kept;
}

}  // namespace kv
