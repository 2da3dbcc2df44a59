# The core: everything that is not the window or the command-line tool,
# Qt-free. kv_core(NAME) makes it as a static library with the libraries it
# needs; the main build and the fuzz build (instrumented) both make theirs so.
get_filename_component(KV_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(kv_core name)
  file(GLOB sources CONFIGURE_DEPENDS
    ${KV_SOURCE_ROOT}/src/platform/*.cpp ${KV_SOURCE_ROOT}/src/catalogue/*.cpp
    ${KV_SOURCE_ROOT}/src/generation/*.cpp ${KV_SOURCE_ROOT}/src/output/*.cpp
    ${KV_SOURCE_ROOT}/src/app/*.cpp ${KV_SOURCE_ROOT}/src/authoring/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${KV_SOURCE_ROOT}/src)
  find_package(Threads REQUIRED)
  find_package(PNG REQUIRED)
  target_link_libraries(${name} PUBLIC Threads::Threads PRIVATE PNG::PNG)
  # Colour reduction of painted tile sets (kvrand make-type).
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(IMAGEQUANT REQUIRED IMPORTED_TARGET imagequant)
  target_link_libraries(${name} PRIVATE PkgConfig::IMAGEQUANT)
  # Tiled's maps and tilesets (XML, JSON, compressed layer data).
  pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET GLOBAL tinyxml2)
  find_package(ZLIB REQUIRED)
  find_package(nlohmann_json REQUIRED)
  pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
  target_link_libraries(${name} PRIVATE PkgConfig::TINYXML2 ZLIB::ZLIB nlohmann_json::nlohmann_json
                        PkgConfig::ZSTD)
endfunction()
