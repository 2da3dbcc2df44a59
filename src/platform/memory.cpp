#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace kv {

void advisehugepages(void* p, size_t bytes) {
  constexpr uintptr_t large = uintptr_t{1} << 21;
  const auto begin = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = (begin + large - 1) & ~(large - 1);
  const uintptr_t last = (begin + bytes) & ~(large - 1);
  if (p == nullptr || last <= first) return;
#ifdef MADV_HUGEPAGE
  // Only advice: a kernel without transparent huge pages says no, and the
  // grids work the same on small pages.
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace kv
