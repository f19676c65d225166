cmake_minimum_required(VERSION 3.25)  # run with -P: the policies of today
# Writes a C++ source holding the bytes of INPUTS (separated by |) as SYMBOL: a byte span, or
# with PICTURE a TPictureBytes of every file (see Embed.cmake).
string(REPLACE "|" ";" inputs "${INPUTS}")
set(arrays "")
set(spans "")
set(index 0)
foreach(input IN LISTS inputs)
  file(READ "${input}" hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Break the array into lines of 32 bytes so compilers and editors stay comfortable.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "alignas(16) const unsigned char bytes${index}[${size}] = {\n${bytes}\n};\n")
  string(APPEND spans "{bytes${index}, sizeof bytes${index}}, ")
  math(EXPR index "${index} + 1")
endforeach()
string(REPLACE ";" ", " sources "${inputs}")
if(FETCHED)
  # Room for each file, which the page fills once it has fetched it (toolkit/web/Page.h). The
  # JPEG's header, up to its first scan, is carried: the windows are made with their pictures'
  # sizes before the files arrive.
  set(arrays "")
  set(files "")
  set(index 0)
  foreach(input IN LISTS inputs)
    file(SIZE "${input}" size)
    get_filename_component(name "${input}" NAME)
    file(READ "${input}" hex HEX)
    set(header "")
    set(from 0)
    while(TRUE)  # the start-of-scan marker FF DA, at a byte's start
      string(SUBSTRING "${hex}" ${from} -1 rest)
      string(FIND "${rest}" "ffda" at)
      if(at LESS 0)
        break()
      endif()
      math(EXPR at "${from} + ${at}")
      math(EXPR odd "${at} % 2")
      if(NOT odd)
        math(EXPR lengthAt "${at} + 4")
        string(SUBSTRING "${hex}" ${lengthAt} 4 length)
        math(EXPR end "${at} + 4 + 2 * 0x${length}")
        string(SUBSTRING "${hex}" 0 ${end} header)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," header "${header}")
        string(REGEX REPLACE "((0x..,){32})" "\\1\n" header "${header}")
        break()
      endif()
      math(EXPR from "${at} + 1")
    endwhile()
    string(APPEND arrays "alignas(16) unsigned char bytes${index}[${size}] = {\n${header}};\n")
    string(APPEND files "{\"pictures/${name}\", bytes${index}, sizeof bytes${index}}, ")
    math(EXPR index "${index} + 1")
  endforeach()
  file(WRITE "${OUTPUT}" "// Generated from ${sources}; do not edit.
#include \"toolkit/Picture.h\"
#include \"toolkit/web/Page.h\"
namespace {
${arrays}constexpr std::span<const unsigned char> sizes[] = {${spans}};
const toolkit::web::FetchedFile files[] = {${files}};
[[maybe_unused]] const bool fetched = toolkit::web::Fetch(files);
}  // namespace
extern constinit const TPictureBytes ${SYMBOL}(sizes);
")
elseif(PICTURE)
  file(WRITE "${OUTPUT}" "// Generated from ${sources}; do not edit.
#include \"toolkit/Picture.h\"
namespace {
${arrays}constexpr std::span<const unsigned char> sizes[] = {${spans}};
}  // namespace
extern constinit const TPictureBytes ${SYMBOL}(sizes);
")
else()
  file(WRITE "${OUTPUT}" "// Generated from ${sources}; do not edit.
#include <span>
namespace {
${arrays}}  // namespace
extern const std::span<const unsigned char> ${SYMBOL}(bytes0, sizeof bytes0);
")
endif()
