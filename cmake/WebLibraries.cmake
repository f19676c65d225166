# The libraries the web build is made with: libjpeg (and GoogleTest, for the behaviour suites
# in the page) built with Emscripten from Debian's sources into the build folder when it is
# first configured (tools/mingw-deps.sh), then found as the Linux build finds the system's.
execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/tools/mingw-deps.sh" "${CMAKE_BINARY_DIR}" web
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "tools/mingw-deps.sh failed")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${CMAKE_BINARY_DIR}/deps/libjpeg-turbo/install"
     "${CMAKE_BINARY_DIR}/deps/googletest/install")
# C++ exceptions (the game's silent abort) caught as the desktop catches them.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
