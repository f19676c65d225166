# The web version: the game compiled to WebAssembly, with a page of our own, as a folder any
# static web host serves (site/), its zip, and its tests in a headless browser.
set(site "${CMAKE_BINARY_DIR}/site")
# Emscripten's linker runs Node with modules Debian keeps in /usr/share/nodejs, where Debian's
# Node does not look by itself.
set_target_properties(zulmara PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${site}" CXX_LINKER_LAUNCHER
                      "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
# The program's loop and each box's loop wait for the page's next event through Asyncify: the
# one waiting import. The script is our own page's (index.html); the game reads no files.
# The smaller of Emscripten's allocators: the game allocates little, and the page downloads the
# program before its first window.
set(small_malloc -sMALLOC=emmalloc)
# The program's script compiled as it downloads (toolkit/web/compile_hint.js).
set(compile_hint "SHELL:--extern-pre-js ${PROJECT_SOURCE_DIR}/toolkit/web/compile_hint.js")
target_link_options(zulmara PRIVATE
  -sASYNCIFY "-sASYNCIFY_IMPORTS=['__asyncjs__tk_next_event']"
  # The page starts main itself and learns its exit code when it returns (index.html).
  -sENVIRONMENT=web -sINVOKE_RUN=0 -sALLOW_MEMORY_GROWTH -sFILESYSTEM=0 ${small_malloc}
  "-sEXPORTED_FUNCTIONS=['_main']" "-sEXPORTED_RUNTIME_METHODS=['ccall']"
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/toolkit/web/asyncify.js" ${compile_hint}
  $<$<NOT:$<CONFIG:Debug>>:-Os>)
set_property(TARGET zulmara APPEND PROPERTY LINK_DEPENDS
             "${PROJECT_SOURCE_DIR}/toolkit/web/asyncify.js;${PROJECT_SOURCE_DIR}/toolkit/web/compile_hint.js")

# The same program for browsers that suspend WebAssembly themselves (JSPI), which the page
# loads where it can (index.html): no Asyncify, and WebAssembly's own exceptions, so the units
# and the toolkit are compiled once more for it.
function(jspi_copy copy of)
  get_target_property(sources ${of} SOURCES)
  get_target_property(dir ${of} SOURCE_DIR)
  list(TRANSFORM sources PREPEND "${dir}/" REGEX "^[^/]")
  add_library(${copy} STATIC ${sources})
  get_target_property(includes ${of} INCLUDE_DIRECTORIES)
  target_include_directories(${copy} PRIVATE ${includes})
  set_target_properties(${copy} PROPERTIES COMPILE_OPTIONS "-fwasm-exceptions")
endfunction()
jspi_copy(toolkit_jspi toolkit)
target_link_libraries(toolkit_jspi PRIVATE JPEG::JPEG)
jspi_copy(game_jspi game)
add_executable(zulmara_jspi shell/main.cpp $<TARGET_OBJECTS:assets>)
target_include_directories(zulmara_jspi PRIVATE "${PROJECT_SOURCE_DIR}")
set_target_properties(zulmara_jspi PROPERTIES
  OUTPUT_NAME zulmara-jspi RUNTIME_OUTPUT_DIRECTORY "${site}" COMPILE_OPTIONS "-fwasm-exceptions"
  CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs"
  LINK_DEPENDS "${PROJECT_SOURCE_DIR}/toolkit/web/jspi.js;${PROJECT_SOURCE_DIR}/toolkit/web/compile_hint.js")
target_link_libraries(zulmara_jspi PRIVATE game_jspi toolkit_jspi JPEG::JPEG)
target_link_options(zulmara_jspi PRIVATE -fwasm-exceptions
  -sENVIRONMENT=web -sINVOKE_RUN=0 -sALLOW_MEMORY_GROWTH -sFILESYSTEM=0 ${small_malloc}
  "-sEXPORTED_FUNCTIONS=['_main']"
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/toolkit/web/jspi.js" ${compile_hint}
  $<$<NOT:$<CONFIG:Debug>>:-Os>)

# The page, its look, the font, the pictures and the icons, as files the page fetches, and the
# manifest that lets a browser install the page as an app.
get_property(pictures GLOBAL PROPERTY ZULMARA_SITE_PICTURES)
set(copies)
foreach(file IN LISTS pictures)
  get_filename_component(name "${file}" NAME)
  list(APPEND copies "${site}/pictures/${name}")
  add_custom_command(OUTPUT "${site}/pictures/${name}"
                     COMMAND ${CMAKE_COMMAND} -E copy "${file}" "${site}/pictures/${name}"
                     DEPENDS "${file}" VERBATIM)
endforeach()
foreach(pair "assets/icon.png;icon.png" "toolkit/fonts/OFL.txt;fonts/OFL.txt"
        "packaging/web/manifest.webmanifest;manifest.webmanifest"
        "assets/icon-192.png;icons/icon-192.png" "assets/icon-512.png;icons/icon-512.png"
        "assets/icon-maskable-512.png;icons/icon-maskable-512.png"
        "assets/icon-apple-180.png;icons/icon-apple-180.png")
  list(GET pair 0 from)
  list(GET pair 1 to)
  list(APPEND copies "${site}/${to}")
  add_custom_command(OUTPUT "${site}/${to}"
                     COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/${from}" "${site}/${to}"
                     DEPENDS "${PROJECT_SOURCE_DIR}/${from}" VERBATIM)
endforeach()
# The window font with the letters the game uses, renamed as its licence asks of a changed
# font, as WOFF2: a thirtieth of the whole font's bytes; its bold face for the captions. Each face
# in two files: the letters of the game's texts (of the bold face, of the captions of its windows
# and boxes, and the boxes' icons) in the first, which the page preloads, the rest in a second,
# which a browser fetches only where a text needs it; the style names each file's letters.
# Beside them, the faces' advances and kerning, by which the page measures the window's text
# alike in every browser (toolkit/web/toolkit.js, width): they come with the rest of the
# toolkit's script (natives.js), in the program's script and in the tests' pages.
find_program(SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(fonts "${site}/fonts/zulmara-sans.woff2" "${site}/fonts/zulmara-sans-rest.woff2"
          "${site}/fonts/zulmara-sans-bold.woff2" "${site}/fonts/zulmara-sans-bold-rest.woff2")
set(web "${CMAKE_BINARY_DIR}/toolkit/web")
set(font_measures "${web}/font_measures.js")
set(faces_css "${web}/faces.css")
add_custom_command(OUTPUT ${fonts} "${font_measures}" "${faces_css}"
                   COMMAND "${SYSTEM_PYTHON}" "${PROJECT_SOURCE_DIR}/toolkit/web/web_font.py"
                           --measures "${font_measures}" --style "${faces_css}"
                           "${PROJECT_SOURCE_DIR}/toolkit/fonts/LiberationSans-Regular.ttf"
                           "${site}/fonts/zulmara-sans.woff2" "U+20-7E,U+A9,U+401,U+410-44F,U+451"
                           "${PROJECT_SOURCE_DIR}/toolkit/fonts/LiberationSans-Bold.ttf"
                           "${site}/fonts/zulmara-sans-bold.woff2"
                           "Тарвенод Задания Zurozadaviza zi Титры Зульмара Поесть/поспать Работа ?i!×"
                   DEPENDS toolkit/fonts/LiberationSans-Regular.ttf
                           toolkit/fonts/LiberationSans-Bold.ttf toolkit/web/web_font.py
                   VERBATIM)
# The toolkit's script in two: the page's side before the program (toolkit.js, in the page), and
# the rest with the font's measures (natives.js), joined to the program's script; both, one
# after the other, where a page has no first window of its own (the tests' suites).
set(toolkit_js "${PROJECT_SOURCE_DIR}/toolkit/web/toolkit.js")
set(natives_js "${PROJECT_SOURCE_DIR}/toolkit/web/natives.js")
set(natives_and_font "${web}/natives_and_font.js")
set(toolkit_and_font "${web}/toolkit_and_font.js")
add_custom_command(OUTPUT "${natives_and_font}"
                   COMMAND ${CMAKE_COMMAND} -E cat "${natives_js}" "${font_measures}"
                           > "${natives_and_font}"
                   DEPENDS toolkit/web/natives.js "${font_measures}")
add_custom_command(OUTPUT "${toolkit_and_font}"
                   COMMAND ${CMAKE_COMMAND} -E cat "${toolkit_js}" "${natives_and_font}"
                           > "${toolkit_and_font}"
                   DEPENDS toolkit/web/toolkit.js "${natives_and_font}")
list(APPEND copies ${fonts})
add_custom_target(window_font DEPENDS ${fonts} "${natives_and_font}" "${toolkit_and_font}")
foreach(program zulmara zulmara_jspi)
  add_dependencies(${program} window_font)
  target_link_options(${program} PRIVATE "SHELL:--pre-js ${natives_and_font}")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS "${natives_and_font}")
endforeach()
# The page's style: the faces, then the toolkit's own, minified (Debian's clean-css).
find_program(NODE node REQUIRED)
find_program(CLEANCSS cleancss REQUIRED)
set(style "${site}/toolkit.css")
add_custom_command(OUTPUT "${style}"
                   COMMAND ${CMAKE_COMMAND} -E cat "${faces_css}"
                           "${PROJECT_SOURCE_DIR}/toolkit/web/toolkit.css" > "${web}/style.css"
                   COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs "${NODE}"
                           "${CLEANCSS}" -o "${style}" "${web}/style.css"
                   DEPENDS toolkit/web/toolkit.css "${faces_css}")
list(APPEND copies "${style}")
# The page, with the toolkit's script and the game's first window in it as the program draws it,
# which the page shows before the program has come: the program is run once in headless
# Chromium for it, and the build fails where the page's window is not the program's
# (packaging/web/first_window.py).
set(page "${site}/index.html")
add_custom_command(OUTPUT "${page}"
                   COMMAND "${SYSTEM_PYTHON}" "${PROJECT_SOURCE_DIR}/packaging/web/first_window.py"
                           "${site}" "${toolkit_js}" "${font_measures}" "${NODE}"
                           "${EMSCRIPTEN_ROOT_PATH}/tools/acorn-optimizer.js"
                   DEPENDS packaging/web/index.html packaging/web/first_window.py
                           toolkit/web/toolkit.js "${font_measures}" tools/serve.py
                           tests/web/engines.py
                           zulmara zulmara_jspi ${copies}
                   VERBATIM)
list(APPEND copies "${page}")
# The service worker that keeps the site for offline play, named for this build's files: made
# again after any of them changes (packaging/web/service_worker.py).
set(worker "${site}/sw.js")
add_custom_command(OUTPUT "${worker}"
                   COMMAND "${SYSTEM_PYTHON}"
                           "${PROJECT_SOURCE_DIR}/packaging/web/service_worker.py" "${site}"
                           ${PROJECT_VERSION}
                   DEPENDS ${copies} zulmara zulmara_jspi packaging/web/service_worker.py packaging/web/sw.js
                   VERBATIM)
add_custom_target(site ALL DEPENDS ${copies} "${worker}")

# `cmake --build build-web --target package`: zulmara-<version>-web.zip of the site.
install(DIRECTORY "${site}/" DESTINATION . COMPONENT web)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zulmara)
set(CPACK_PACKAGE_FILE_NAME zulmara-${PROJECT_VERSION}-web)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Zulmara;web;/")
include(CPack)

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/web)
endif()
