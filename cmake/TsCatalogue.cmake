# Makes a translation file (.ts, as lupdate writes it) into a C++ table for a program without
# the window kit: one {context, source, translation} row per finished translation, every text
# as byte escapes so that no compiler reads its encoding. Run as
#   cmake -DTS=file.ts -DOUT=table.inc -P TsCatalogue.cmake
file(READ "${TS}" ts)
# CMake's lists split at ';': the texts' own semicolons wait under another name meanwhile.
string(REPLACE ";" "@QUORVANE_SEMICOLON@" ts "${ts}")

function(decoded text out)
  string(REPLACE "&lt;" "<" text "${text}")
  string(REPLACE "&gt;" ">" text "${text}")
  string(REPLACE "&quot;" "\"" text "${text}")
  string(REPLACE "&apos;" "'" text "${text}")
  string(REPLACE "&amp;" "&" text "${text}")
  string(REPLACE "@QUORVANE_SEMICOLON@" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# `text` as a C++ string literal of byte escapes: "\x54" "\x68" ...
function(literal text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\\\x\\1\"\"" hex "${hex}")
  set(${out} "\"${hex}\"" PARENT_SCOPE)
endfunction()

set(rows "")
string(REPLACE "</context>" ";" contexts "${ts}")
foreach(context IN LISTS contexts)
  if(NOT context MATCHES "<name>([^<]*)</name>")
    continue()
  endif()
  decoded("${CMAKE_MATCH_1}" name)
  literal("${name}" name_literal)
  string(REPLACE "</message>" ";" messages "${context}")
  foreach(message IN LISTS messages)
    # Unfinished and vanished translations carry a type; a finished one has none.
    if(NOT message MATCHES "<source>([^<]*)</source>")
      continue()
    endif()
    set(source "${CMAKE_MATCH_1}")
    if(NOT message MATCHES "<translation>([^<]*)</translation>")
      continue()
    endif()
    set(translation "${CMAKE_MATCH_1}")
    decoded("${source}" source)
    decoded("${translation}" translation)
    literal("${source}" source_literal)
    literal("${translation}" translation_literal)
    string(APPEND rows "    {${name_literal},\n     ${source_literal},\n     ${translation_literal}},\n")
  endforeach()
endforeach()

get_filename_component(ts_name "${TS}" NAME)
set(text "// Made from ${ts_name} by TsCatalogue.cmake: do not edit.\n${rows}")
# Written only when it changed, so that what includes it is not built again for nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" before)
  if(before STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
