# Writes a C++ source holding the bytes of INPUT as the span SYMBOL (see Embed.cmake).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the array into lines of 32 bytes so compilers and editors stay comfortable.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.
#include <span>
namespace {
alignas(16) const unsigned char bytes[${size}] = {
${bytes}
};
}  // namespace
extern const std::span<const unsigned char> ${SYMBOL}(bytes, sizeof bytes);
")
