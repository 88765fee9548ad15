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
  _tolvika_embed_bytes(${file} _bytes _size)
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

# Every file of FOLDER whose name ends in .EXT, built in as one table of
# byte arrays by name (the file name without the folder and the ending),
# sorted by name. Adding or changing a file there configures again.
#
#   tolvika_embed_folder(TARGET SYMBOL FOLDER EXT)
#
# gives TARGET the definitions
#   struct TEmbeddedFile { const char* Name; const unsigned char* Data; std::size_t Size; };
#   extern const TEmbeddedFile SYMBOL[];  extern const std::size_t SYMBOL_count;
# (the struct is declared in controls/toolbars/embedded.h).
function(tolvika_embed_folder target symbol folder ext)
  file(GLOB _files CONFIGURE_DEPENDS ${folder}/*.${ext})
  list(SORT _files)
  set(_arrays "")
  set(_entries "")
  set(_index 0)
  foreach(_file ${_files})
    get_filename_component(_name ${_file} NAME_WE)
    _tolvika_embed_bytes(${_file} _bytes _size)
    string(APPEND _arrays "const unsigned char ${symbol}_${_index}[] = {\n  ${_bytes}\n};\n")
    string(APPEND _entries "  {\"${_name}\", ${symbol}_${_index}, ${_size}},\n")
    math(EXPR _index "${_index} + 1")
  endforeach()
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  file(CONFIGURE OUTPUT ${_out} CONTENT
"// Generated from ${folder}/*.${ext} by tolvika_embed_folder (cmake/embed.cmake).
#include \"controls/toolbars/embedded.h\"
namespace {
${_arrays}}  // namespace
extern const TEmbeddedFile ${symbol}[];
extern const std::size_t ${symbol}_count;
const TEmbeddedFile ${symbol}[] = {
${_entries}  {nullptr, nullptr, 0}};
const std::size_t ${symbol}_count = ${_index};
" @ONLY)
  target_sources(${target} PRIVATE ${_out})
endfunction()

# The bytes of FILE as C array initialisers, about 16 a line, in OUT_BYTES
# and their count in OUT_SIZE; a change of the file configures again.
function(_tolvika_embed_bytes file out_bytes out_size)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} _hex HEX)
  string(LENGTH "${_hex}" _length)
  math(EXPR _size "${_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n  " _bytes "${_bytes}")
  set(${out_bytes} "${_bytes}" PARENT_SCOPE)
  set(${out_size} ${_size} PARENT_SCOPE)
endfunction()
