/*
 * Reduces an RGBA picture to palette indices and the palette they point into. quantizergba makes
 * an opaque copy, then takes libimagequant through settings, image, result and remapping, each
 * step needing the one before. The unique_ptr owners free the library's objects on a normal return
 * and on a throw alike.
 */
#include "authoring/quantize.h"

#include <memory>

#include <libimagequant.h>

#include "platform/errors.h"

namespace kv {
namespace {

struct attrdeleter {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct imagedeleter {
  void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct resultdeleter {
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};

}  // namespace

quantized quantizergba(const std::vector<uint8_t>& rgba, int width, int height, int maxcolours) {
  // Alpha is not part of a tile sheet: every pixel counts as opaque.
  std::vector<uint8_t> opaque = rgba;
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  std::unique_ptr<liq_attr, attrdeleter> attr(liq_attr_create());
  if (!attr || liq_set_max_colors(attr.get(), maxcolours) != LIQ_OK ||
      liq_set_quality(attr.get(), 0, 100) != LIQ_OK)
    throw refusal("Библиотека libimagequant не приняла настройки.");
  // The library keeps a pointer to opaque rather than a copy. opaque is declared before image and
  // so is destroyed after it.
  std::unique_ptr<liq_image, imagedeleter> image(
      liq_image_create_rgba(attr.get(), opaque.data(), width, height, 0));
  if (!image) throw refusal("Библиотека libimagequant не приняла рисунок.");
  liq_result* raw = nullptr;
  if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || raw == nullptr)
    throw refusal("Библиотека libimagequant не смогла сократить цвета рисунка.");
  std::unique_ptr<liq_result, resultdeleter> result(raw);
  liq_set_dithering_level(result.get(), 0);
  quantized q;
  q.indices.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (liq_write_remapped_image(result.get(), image.get(), q.indices.data(), q.indices.size()) != LIQ_OK)
    throw refusal("Библиотека libimagequant не смогла перевести рисунок в палитру.");
  // Read after the remapping, which may still refine the palette. The entries belong to result, so
  // they are copied out.
  const liq_palette* palette = liq_get_palette(result.get());
  for (unsigned i = 0; i < palette->count; ++i)
    q.colours.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
  return q;
}

}  // namespace kv
