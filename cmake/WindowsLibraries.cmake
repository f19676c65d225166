# The libraries the Windows program is built with: MinGW-w64's, and libjpeg and GoogleTest
# built with it from Debian's sources into the build folder when it is configured
# (tools/mingw-deps.sh), then found as the Linux build finds the system's.
execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/tools/mingw-deps.sh" "${CMAKE_BINARY_DIR}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "tools/mingw-deps.sh failed")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${CMAKE_BINARY_DIR}/deps/libjpeg-turbo/install"
     "${CMAKE_BINARY_DIR}/deps/googletest/install")
find_package(JPEG REQUIRED)
