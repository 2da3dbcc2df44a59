// Storage for the map grids. A fresh 4 KiB page costs a fault and a clear
// when first touched; a 16384 x 16384 map touches hundreds of thousands of
// them, so the grids ask for 2 MiB pages instead.
#pragma once

#include <cstddef>
#include <vector>

namespace kv {

// Asks the system to back the whole 2 MiB pages inside [p, p + bytes) with
// large pages when they are first touched. Quietly nothing where the system
// has no such pages or refuses.
void advisehugepages(void* p, size_t bytes);

// v gets room for n elements: storage too small for n is replaced by fresh
// storage advised for large pages before any of it is touched; storage big
// enough is reused as it is.
template <typename T>
void reservegrid(std::vector<T>& v, size_t n) {
  if (v.capacity() < n) {
    std::vector<T>().swap(v);
    v.reserve(n);
    advisehugepages(v.data(), n * sizeof(T));
  }
}

}  // namespace kv
