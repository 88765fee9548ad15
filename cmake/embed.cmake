# Files built into the program as byte arrays (pictures of our own that the
# windows show: the splash window, the program icon). The bytes are written
# into a generated source at configure time; a change of the file configures
# again.
#
#   tolvika_embed_file(TARGET SYMBOL FILE)
#
# gives TARGET the definitions
#   extern const unsigned char SYMBOL[];  extern const std::size_t SYMBOL_size;
# (declare them in a header of the target's own).
function(tolvika_embed_file target symbol file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} _hex HEX)
  string(LENGTH "${_hex}" _length)
  math(EXPR _size "${_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  # About 16 bytes a line.
  string(REGEX REPLACE "((0x..,){16})" "\\1\n  " _bytes "${_bytes}")
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  file(CONFIGURE OUTPUT ${_out} CONTENT
"// Generated from ${file} by tolvika_embed_file (cmake/embed.cmake).
#include <cstddef>
extern const unsigned char ${symbol}[];
extern const std::size_t ${symbol}_size;
const unsigned char ${symbol}[] = {
  ${_bytes}
};
const std::size_t ${symbol}_size = ${_size};
" @ONLY)
  target_sources(${target} PRIVATE ${_out})
endfunction()
