# The page's libraries. protobuf, SDL2, FreeType, SDL2_ttf and SDL2_image
# are built from Debian's sources by scripts/web-libs into the prefix that
# CMAKE_PREFIX_PATH names; the header-only ones (JSON, maths, formatting,
# logging, the command line, Boost's headers) are the system's own, taken
# one library at a time: the system's include folder as a whole would bring
# its C library, which is not the page's.

set(TB_WEB_HEADERS ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${TB_WEB_HEADERS})
foreach(lib nlohmann glm fmt spdlog CLI boost)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "/usr/include/${lib} is missing (scripts/install-deps web installs it)")
  endif()
  file(CREATE_LINK /usr/include/${lib} ${TB_WEB_HEADERS}/${lib} SYMBOLIC)
endforeach()

function(tb_web_header_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${TB_WEB_HEADERS})
endfunction()
tb_web_header_library(nlohmann_json::nlohmann_json)
tb_web_header_library(glm::glm)
tb_web_header_library(CLI11::CLI11)
tb_web_header_library(Boost::headers)
tb_web_header_library(fmt::fmt)
set_property(TARGET fmt::fmt APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
tb_web_header_library(spdlog::spdlog)
set_property(TARGET spdlog::spdlog APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SPDLOG_FMT_EXTERNAL)
set_property(TARGET spdlog::spdlog APPEND PROPERTY INTERFACE_LINK_LIBRARIES fmt::fmt)
add_library(tb_web_boost_url STATIC ${CMAKE_CURRENT_LIST_DIR}/boost_url.cpp)
target_link_libraries(tb_web_boost_url PUBLIC Boost::headers)
target_compile_options(tb_web_boost_url PRIVATE -w)
add_library(Boost::url ALIAS tb_web_boost_url)
# No threads in the page: the standard library's locks are no-ops there.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# The build-time tools run here, so they are the native ones: protoc of the
# same version as the page's library.
find_program(TB_HOST_PROTOC protoc NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_executable(protobuf::protoc IMPORTED GLOBAL)
set_target_properties(protobuf::protoc PROPERTIES IMPORTED_LOCATION ${TB_HOST_PROTOC})
find_package(Protobuf 3.21 CONFIG REQUIRED)

find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
# SDL2_image decodes and writes PNG with its own code, yet its package asks
# for libpng all the same; the page needs none.
add_library(PNG::PNG INTERFACE IMPORTED GLOBAL)
find_package(SDL2_image CONFIG REQUIRED)
# The static builds name their targets *-static only.
foreach(lib SDL2_ttf SDL2_image)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${lib}::${lib} PROPERTIES INTERFACE_LINK_LIBRARIES ${lib}::${lib}-static)
  endif()
endforeach()

# libc++ of this Emscripten has <experimental/coroutine> only.
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/compat)
# WebAssembly's own exceptions: Emscripten's older ones send every call that
# may throw through JavaScript and back (most calls, with the engine's
# try blocks around each behaviour), which made the page's frame several
# times slower than the same code natively. protobuf is built the same way
# (scripts/web-libs): the two kinds do not link together.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)
