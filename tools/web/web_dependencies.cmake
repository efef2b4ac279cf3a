# The libraries of the browser build. Emscripten looks only inside its own sysroot, where
# none of ours are, so each is given here under the name the desktop build finds it by:
# the header-only ones from Debian's copies, Bullet compiled from its Debian sources,
# OpenAL and GL from emscripten itself.
set(SIEGELINE_WEB_DEPS ${CMAKE_BINARY_DIR}/web-deps)
if(NOT SIEGELINE_BULLET_SOURCE OR NOT EXISTS ${SIEGELINE_BULLET_SOURCE}/src/btBulletCollisionCommon.h)
  message(FATAL_ERROR "SIEGELINE_BULLET_SOURCE must name Bullet's unpacked source folder (./web fetches it)")
endif()

# Host headers are reached through links of their own folders only: adding /usr/include
# itself would let the host's C library shadow emscripten's.
file(MAKE_DIRECTORY ${SIEGELINE_WEB_DEPS}/include ${SIEGELINE_WEB_DEPS}/pkgconfig)
foreach(_folder nlohmann stb)
  file(CREATE_LINK /usr/include/${_folder} ${SIEGELINE_WEB_DEPS}/include/${_folder} SYMBOLIC)
endforeach()

# pkg-config answers from these files alone, so the modules' own pkg_check_modules calls work
# unchanged. SDL2 is empty: the browser host speaks to the page itself.
file(WRITE ${SIEGELINE_WEB_DEPS}/pkgconfig/stb.pc
  "Name: stb\nDescription: stb\nVersion: 0\nCflags: -I${SIEGELINE_WEB_DEPS}/include/stb\n")
file(WRITE ${SIEGELINE_WEB_DEPS}/pkgconfig/openal.pc
  "Name: openal\nDescription: emscripten's OpenAL\nVersion: 1.1\nCflags:\nLibs:\n")
file(WRITE ${SIEGELINE_WEB_DEPS}/pkgconfig/sdl2.pc
  "Name: sdl2\nDescription: none in the browser\nVersion: 2\nCflags:\nLibs:\n")
set(ENV{PKG_CONFIG_LIBDIR} ${SIEGELINE_WEB_DEPS}/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Debian's libstb.so holds the implementations of the headers; here they are compiled once.
file(WRITE ${SIEGELINE_WEB_DEPS}/stb.c "#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n"
  "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n"
  "#define STB_RECT_PACK_IMPLEMENTATION\n#include <stb_rect_pack.h>\n"
  "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_truetype.h>\n")
add_library(stb STATIC ${SIEGELINE_WEB_DEPS}/stb.c)
target_include_directories(stb SYSTEM PRIVATE ${SIEGELINE_WEB_DEPS}/include/stb)
target_compile_options(stb PRIVATE -w -O2)
link_libraries(stb)  # every target made after this line, as Debian's -lstb would be

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${SIEGELINE_WEB_DEPS}/include)
set(nlohmann_json_FOUND TRUE)
set(nlohmann_json_DIR ${SIEGELINE_WEB_DEPS})
file(WRITE ${SIEGELINE_WEB_DEPS}/nlohmann_jsonConfig.cmake "# defined by web_dependencies.cmake\n")

# Bullet: the collision layer and its maths, built once in this folder and kept.
foreach(_part LinearMath BulletCollision)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${SIEGELINE_BULLET_SOURCE}/src/${_part}/*.cpp)
  add_library(${_part} STATIC ${_sources})
  target_include_directories(${_part} SYSTEM PUBLIC ${SIEGELINE_BULLET_SOURCE}/src)
  target_compile_options(${_part} PRIVATE -w -O2)
  set_target_properties(${_part} PROPERTIES CXX_STANDARD 17)
endforeach()
target_link_libraries(BulletCollision PUBLIC LinearMath)

# GoogleTest from Debian's sources, for the headless suites run under Node.
if(SIEGELINE_WEB_TESTS)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its own CMakeLists also names the targets GTest::gtest, GTest::gtest_main, GTest::gmock.
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# The game throws and catches (a throwing hook is logged and the frame goes on).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
set(SIEGELINE_WEB_OUTPUT ${CMAKE_BINARY_DIR} CACHE PATH "Where the page and its files are written")
# The scenes' library is linked whole (its registrations are static objects); wasm-ld knows
# the flags, CMake's emscripten platform does not name them.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
