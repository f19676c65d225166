# The Windows build's own parts: the yardstick, the packages and the tests under Wine.
enable_language(RC)

# bench/: the yardstick the Windows program's start-up is measured against.
add_executable(bench_bare_win32 WIN32 bench/bare_win32.cpp)
set_target_properties(bench_bare_win32 PROPERTIES OUTPUT_NAME bare_win32)

include(packaging/windows/Package.cmake)

include(CTest)
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  # The build folder's own Wine prefix runs the tests.
  execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/tools/wine-prefix.sh" "${CMAKE_BINARY_DIR}"
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "tools/wine-prefix.sh failed")
  endif()
  set(ZULMARA_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${ZULMARA_WINEPREFIX} WINEDEBUG=-all wine)

  # The pictures as the host's djpeg decodes them, for the Windows libjpeg to match.
  set(references)
  foreach(picture credits@3x devil@2x)
    set(ppm "${CMAKE_BINARY_DIR}/jpeg-reference/${picture}.ppm")
    add_custom_command(OUTPUT "${ppm}"
                       COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/jpeg-reference"
                       COMMAND djpeg -rgb -outfile "${ppm}" "${PROJECT_SOURCE_DIR}/assets/${picture}.jpg"
                       DEPENDS "${PROJECT_SOURCE_DIR}/assets/${picture}.jpg" VERBATIM)
    list(APPEND references "${ppm}")
  endforeach()
  add_executable(windows_jpeg_tests tests/windows/jpeg_test.cpp ${references})
  target_compile_definitions(windows_jpeg_tests PRIVATE
                             ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets"
                             REFERENCE_DIR="${CMAKE_BINARY_DIR}/jpeg-reference")
  target_link_libraries(windows_jpeg_tests PRIVATE JPEG::JPEG GTest::gtest_main)
  add_test(NAME windows_jpeg_tests COMMAND windows_jpeg_tests)

  # The toolkit's text drawn where the rules measured it, at several densities.
  add_executable(windows_text_tests tests/windows/text_test.cpp)
  target_link_libraries(windows_text_tests PRIVATE toolkit GTest::gtest_main)
  add_test(NAME windows_text_tests COMMAND windows_text_tests)

  find_package(Python3 REQUIRED COMPONENTS Interpreter)

  # The behaviour suites from the same sources as on Linux, played through the driver on the
  # Windows API, each under Wine on an X server of its own, on a desktop of their own.
  set(suites_prefix "${CMAKE_BINARY_DIR}/wineprefix-suites")
  execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/tools/wine-desktop.sh" "${ZULMARA_WINEPREFIX}"
                          "${suites_prefix}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "tools/wine-desktop.sh failed")
  endif()
  add_library(driver STATIC tests/driver/Driver.cpp tests/driver/Main.cpp
                            tests/driver/win32/Win32WindowSystem.cpp
                            tests/driver/win32/Windows.cpp)
  target_link_libraries(driver PUBLIC toolkit GTest::gtest PRIVATE oleacc oleaut32 ole32)
  function(windows_suite name)
    add_executable(windows_${name} ${ARGN} "${CMAKE_BINARY_DIR}/shell/Zulmara.rc")
    target_link_libraries(windows_${name} PRIVATE game driver)
    add_test(NAME windows_${name}
             COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/windows/in_session.py"
                     --prefix "${suites_prefix}" --artefacts "${CMAKE_BINARY_DIR}/artefacts/${name}"
                     -- $<TARGET_FILE:windows_${name}>)
    # One at a time: the programs of one Wine prefix share its desktop, where one window
    # taking the keyboard takes it from every other program's.
    set_tests_properties(windows_${name} PROPERTIES TIMEOUT 600 RESOURCE_LOCK wineprefix-suites)
  endfunction()
  foreach(suite prologue hub tasks credits playthrough keyboard)
    windows_suite(${suite}_tests tests/${suite}_test.cpp)
  endforeach()
  windows_suite(random_play_tests tests/random_play_test.cpp)
  # What screen readers are told, through the system's accessibility interface.
  windows_suite(accessibility_tests tests/windows/accessibility_test.cpp)
  set_tests_properties(windows_random_play_tests PROPERTIES ENVIRONMENT
                       "ZULMARA_RANDOM_SEED=1;ZULMARA_RANDOM_SEQUENCES=200")
  add_test(NAME windows_bare_win32
           COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/windows/bare_win32_test.py"
                   --exe $<TARGET_FILE:bench_bare_win32> --prefix "${ZULMARA_WINEPREFIX}"
                   --artefacts "${CMAKE_BINARY_DIR}/artefacts/bare_win32")
  set_tests_properties(windows_bare_win32 PROPERTIES TIMEOUT 300)

  # The game itself under Wine, played from outside on a real X server to its winning end, at
  # 96 dpi and on desktops of one and a half and twice that density.
  foreach(dpi 96 144 192)
    add_test(NAME windows_game_${dpi}
             COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/windows/game_test.py"
                     --exe $<TARGET_FILE:zulmara> --prefix "${ZULMARA_WINEPREFIX}" --dpi ${dpi}
                     --artefacts "${CMAKE_BINARY_DIR}/artefacts/game-${dpi}")
    set_tests_properties(windows_game_${dpi} PROPERTIES TIMEOUT 300)
  endforeach()
  # One wineserver serves a prefix, its desktop on the display of the program that started it:
  # the tests in the build's own prefix take turns (the other densities run in copies of it).
  set_tests_properties(windows_jpeg_tests windows_text_tests windows_bare_win32 windows_game_96
                       PROPERTIES RESOURCE_LOCK wineprefix)

  # The resources as windres compiles them, and as the packaged program carries them.
  add_test(NAME windows_resources
           COMMAND bash "${PROJECT_SOURCE_DIR}/tests/windows_resources.sh"
                   "${CMAKE_BINARY_DIR}/shell/Zulmara.rc" "${CMAKE_BINARY_DIR}/shell/Zulmara.manifest"
                   "${CMAKE_BINARY_DIR}/windows-resources" "${PROJECT_VERSION}"
                   $<TARGET_FILE:zulmara>)

  # The installer, made as `--target package` makes it, installed, run and uninstalled in a
  # copy of the build's prefix.
  set(package_dir "${CMAKE_BINARY_DIR}/package-test")
  add_test(NAME windows_package
           COMMAND ${CMAKE_CPACK_COMMAND} --config "${CMAKE_BINARY_DIR}/CPackConfig.cmake" -G NSIS
                   -B "${package_dir}")
  set_tests_properties(windows_package PROPERTIES FIXTURES_SETUP windows_installer)
  add_test(NAME windows_installer
           COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/windows/installer_test.py"
                   --installer "${package_dir}/${ZULMARA_WINDOWS_PACKAGE}.exe"
                   --version ${PROJECT_VERSION} --template "${ZULMARA_WINEPREFIX}"
                   --prefix "${CMAKE_BINARY_DIR}/installer-prefix"
                   --artefacts "${CMAKE_BINARY_DIR}/artefacts/installer")
  set_tests_properties(windows_installer PROPERTIES FIXTURES_REQUIRED windows_installer TIMEOUT 600)
endif()
