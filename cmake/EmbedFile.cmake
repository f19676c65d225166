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
  # Room for each file, filled by the page before the game starts (toolkit/web/Page.h).
  set(arrays "")
  set(files "")
  set(index 0)
  foreach(input IN LISTS inputs)
    file(SIZE "${input}" size)
    get_filename_component(name "${input}" NAME)
    string(APPEND arrays "alignas(16) unsigned char bytes${index}[${size}];\n")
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
