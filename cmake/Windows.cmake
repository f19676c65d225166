# The Windows build's own parts: the yardstick, the packages and the tests under Wine.
enable_language(RC)

# bench/: the yardsticks the Windows program's start-up is measured against.
add_executable(bench_bare_win32 WIN32 bench/bare_win32.cpp)
set_target_properties(bench_bare_win32 PROPERTIES OUTPUT_NAME bare_win32)
# The first window's twin carries the game's icon, manifest and font (the toolkit makes the font
# that the game embeds).
configure_file(bench/twin_win32.rc.in bench/twin_win32.rc @ONLY)
add_executable(bench_twin_win32 WIN32 bench/twin_win32.cpp
                                      "${CMAKE_BINARY_DIR}/bench/twin_win32.rc")
set_target_properties(bench_twin_win32 PROPERTIES OUTPUT_NAME twin_win32)
target_compile_definitions(bench_twin_win32 PRIVATE _WIN32_WINNT=0x0601 WINVER=0x0601)
target_link_libraries(bench_twin_win32 PRIVATE comctl32)
set(twin_resources "${CMAKE_BINARY_DIR}/toolkit/fonts/LiberationSans-Regular.ttf"
                   "${CMAKE_BINARY_DIR}/shell/Zulmara.manifest")
set_source_files_properties("${CMAKE_BINARY_DIR}/bench/twin_win32.rc" PROPERTIES OBJECT_DEPENDS
                            "${twin_resources}")
add_dependencies(bench_twin_win32 toolkit)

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
  # Once more as on Windows 7: built without what later systems add (tests/windows/
  # as_windows7.cpp stands in for its look-up), in a prefix where Wine reports Windows 7.
  set(suites_prefix "${CMAKE_BINARY_DIR}/wineprefix-suites")
  set(suites7_prefix "${CMAKE_BINARY_DIR}/wineprefix-suites-win7")
  set(as_windows7 "${PROJECT_SOURCE_DIR}/tests/windows/as_windows7.cpp")
  foreach(prefix_and_version "${suites_prefix}" "${suites7_prefix};win7")
    execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/tools/wine-desktop.sh" "${ZULMARA_WINEPREFIX}"
                            ${prefix_and_version} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "tools/wine-desktop.sh failed")
    endif()
  endforeach()
  add_library(driver STATIC tests/driver/Driver.cpp tests/driver/Main.cpp
                            tests/driver/ThreadTurns.cpp tests/driver/win32/Win32WindowSystem.cpp
                            tests/driver/win32/Windows.cpp)
  target_link_libraries(driver PUBLIC toolkit GTest::gtest)
  function(windows_suite name)
    foreach(variant "" _as_windows7)
      set(suite windows_${name}${variant})
      add_executable(${suite} ${ARGN} "${CMAKE_BINARY_DIR}/shell/Zulmara.rc")
      target_link_libraries(${suite} PRIVATE game driver)
      set(prefix "${suites_prefix}")
      if(variant)
        target_sources(${suite} PRIVATE "${as_windows7}")
        set(prefix "${suites7_prefix}")
      endif()
      add_test(NAME ${suite}
               COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/windows/in_session.py"
                       --prefix "${prefix}" --artefacts "${CMAKE_BINARY_DIR}/artefacts/${name}${variant}"
                       -- $<TARGET_FILE:${suite}>)
      # One at a time: the programs of one Wine prefix share its desktop, where one window
      # taking the keyboard takes it from every other program's.
      set_tests_properties(${suite} PROPERTIES TIMEOUT 600 RESOURCE_LOCK "${prefix}")
    endforeach()
  endfunction()
  foreach(suite prologue hub tasks credits playthrough keyboard)
    windows_suite(${suite}_tests tests/${suite}_test.cpp)
  endforeach()
  windows_suite(random_play_tests tests/random_play_test.cpp)
  # What screen readers are told, through the system's accessibility interface.
  windows_suite(accessibility_tests tests/windows/accessibility_test.cpp)
  set_tests_properties(windows_random_play_tests PROPERTIES ENVIRONMENT
                       "ZULMARA_RANDOM_SEED=1;ZULMARA_RANDOM_SEQUENCES=200")
  # Where only the density's look-up differs, fewer players, of other seeds.
  set_tests_properties(windows_random_play_tests_as_windows7 PROPERTIES ENVIRONMENT
                       "ZULMARA_RANDOM_SEED=1001;ZULMARA_RANDOM_SEQUENCES=50")
  add_test(NAME windows_bare_win32
           COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/windows/bare_win32_test.py"
                   --exe $<TARGET_FILE:bench_bare_win32> --prefix "${ZULMARA_WINEPREFIX}"
                   --artefacts "${CMAKE_BINARY_DIR}/artefacts/bare_win32")
  set_tests_properties(windows_bare_win32 PROPERTIES TIMEOUT 300)
  # The benchmark's twin of the first window draws the game's first window.
  add_test(NAME windows_twin_win32
           COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/windows/twin_win32_test.py"
                   --game $<TARGET_FILE:zulmara> --twin $<TARGET_FILE:bench_twin_win32>
                   --prefix "${ZULMARA_WINEPREFIX}" --artefacts "${CMAKE_BINARY_DIR}/artefacts/twin_win32")
  set_tests_properties(windows_twin_win32 PROPERTIES TIMEOUT 300)

  # The game itself under Wine, played from outside on a real X server to its winning end, at
  # 96 dpi and on desktops of one and a half and twice that density.
  foreach(dpi 96 144 192)
    add_test(NAME windows_game_${dpi}
             COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/windows/game_test.py"
                     --exe $<TARGET_FILE:zulmara> --prefix "${ZULMARA_WINEPREFIX}" --dpi ${dpi}
                     --artefacts "${CMAKE_BINARY_DIR}/artefacts/game-${dpi}")
    set_tests_properties(windows_game_${dpi} PROPERTIES TIMEOUT 300)
  endforeach()
  add_executable(zulmara_as_windows7 WIN32 shell/main.cpp "${as_windows7}"
                                           "${CMAKE_BINARY_DIR}/shell/Zulmara.rc")
  target_link_libraries(zulmara_as_windows7 PRIVATE game)
  foreach(dpi 96 144)
    add_test(NAME windows_game_as_windows7_${dpi}
             COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/windows/game_test.py"
                     --exe $<TARGET_FILE:zulmara_as_windows7> --prefix "${ZULMARA_WINEPREFIX}"
                     --dpi ${dpi} --windows-version win7
                     --artefacts "${CMAKE_BINARY_DIR}/artefacts/game-as-windows7-${dpi}")
    set_tests_properties(windows_game_as_windows7_${dpi} PROPERTIES TIMEOUT 300)
  endforeach()

  # Every function the program imports is one that Windows 7 SP1 has.
  add_test(NAME windows_imports
           COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/windows/imports_test.py"
                   --objdump "${CMAKE_OBJDUMP}" --exe $<TARGET_FILE:zulmara>
                   --newer "${PROJECT_SOURCE_DIR}/tests/windows/newer-than-windows7.txt")
  # One wineserver serves a prefix, its desktop on the display of the program that started it:
  # the tests in the build's own prefix take turns (the game's tests run in copies of it).
  set_tests_properties(windows_jpeg_tests windows_text_tests windows_bare_win32 windows_twin_win32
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
  # The installer on Windows 7: it imports nothing later (nor does the uninstaller, which it
  # writes from the same stub), and it installs, starts and uninstalls the game there.
  add_test(NAME windows_installer_imports
           COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/windows/imports_test.py"
                   --objdump "${CMAKE_OBJDUMP}" --exe "${package_dir}/${ZULMARA_WINDOWS_PACKAGE}.exe"
                   --newer "${PROJECT_SOURCE_DIR}/tests/windows/newer-than-windows7.txt")
  add_test(NAME windows_installer_as_windows7
           COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/windows/installer_test.py"
                   --installer "${package_dir}/${ZULMARA_WINDOWS_PACKAGE}.exe"
                   --version ${PROJECT_VERSION} --template "${ZULMARA_WINEPREFIX}"
                   --prefix "${CMAKE_BINARY_DIR}/installer-prefix-win7" --windows-version win7
                   --artefacts "${CMAKE_BINARY_DIR}/artefacts/installer-win7")
  set_tests_properties(windows_installer_imports windows_installer_as_windows7 PROPERTIES
                       FIXTURES_REQUIRED windows_installer TIMEOUT 600)
endif()
