# embed_file(<target> <symbol> <file>)
# Compiles <file> into <target> as the byte span `extern const std::span<const unsigned char> <symbol>`,
# so the program carries its pictures and font and reads no files at run time.
function(embed_file target symbol file)
  _embed(${target} ${symbol} OFF ${file})
endfunction()

# embed_picture(<target> <symbol> <file> <file>...)
# Compiles one picture drawn at several sizes, the size the design gives it first, into
# <target> as `extern const TPictureBytes <symbol>` (toolkit/Picture.h).
function(embed_picture target symbol)
  _embed(${target} ${symbol} ON ${ARGN})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()

function(_embed target symbol picture)
  set(files)
  foreach(file IN LISTS ARGN)
    get_filename_component(file "${file}" ABSOLUTE)
    list(APPEND files "${file}")
  endforeach()
  string(REPLACE ";" "|" inputs "${files}")  # one argument on the command line
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  # In a web page the JPEG pictures are files of the site that the page fetches: the program
  # carries only their headers and room for them (cmake/Web.cmake puts them into the site).
  set(fetched OFF)
  if(EMSCRIPTEN AND picture AND files MATCHES "\\.jpg(;|$)")
    set(fetched ON)
    set_property(GLOBAL APPEND PROPERTY ZULMARA_SITE_PICTURES ${files})
  endif()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -DSYMBOL=${symbol} -DINPUTS=${inputs} -DPICTURE=${picture}
            -DFETCHED=${fetched} -DOUTPUT=${out} -P "${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake"
    DEPENDS ${files} "${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake"
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
