# The SDK's checks in the build of each width (included by tests/CMakeLists.txt
# after wintab_tests): the driver header against the library's declarations,
# the headers in C, and pktdef.h for all PACKETDATA values 1..0x3FFF, written
# here as one file per 1024 values so that they compile in parallel.
set(WT_PKTDEF_DIR ${CMAKE_CURRENT_BINARY_DIR}/sdk)
set(WT_PKTDEF_CHUNKS)
set(chunk_tables "")
set(chunk_list "")
foreach(chunk RANGE 0 15)
  set(text "// Written by the build (tests/sdk/SdkTests.cmake): pktdef.h for PACKETDATA ${chunk} * 1024 on.\n")
  string(APPEND text "#include \"wintab.h\"\n#include \"shared/PacketSize.h\"\n#include \"sdk/PktdefCases.h\"\n#include <cstddef>\n#include <type_traits>\n\nnamespace {\n")
  set(entries "")
  math(EXPR first "${chunk} * 1024")
  math(EXPR last "${first} + 1023")
  if(first EQUAL 0)
    set(first 1)
  endif()
  foreach(value RANGE ${first} ${last})
    string(APPEND text "#define WT_CASE ${value}\n#define WT_CASE_NAME c${value}\n#include \"sdk/PktdefCase.h\"\n#undef WT_CASE\n#undef WT_CASE_NAME\n")
    string(APPEND entries "c${value}::entry,")
  endforeach()
  string(APPEND text "constexpr WT::PktdefCase cases[] = {${entries}};\n} // namespace\n\nnamespace WT {\nextern const PktdefChunk pktdefChunk${chunk}{cases, sizeof cases / sizeof cases[0]};\n}\n")
  file(CONFIGURE OUTPUT ${WT_PKTDEF_DIR}/PktdefChunk${chunk}.cpp CONTENT "${text}" @ONLY)
  list(APPEND WT_PKTDEF_CHUNKS ${WT_PKTDEF_DIR}/PktdefChunk${chunk}.cpp)
  string(APPEND chunk_tables "extern const PktdefChunk pktdefChunk${chunk};\n")
  string(APPEND chunk_list "&pktdefChunk${chunk},")
endforeach()
file(CONFIGURE OUTPUT ${WT_PKTDEF_DIR}/PktdefChunks.cpp CONTENT
  "// Written by the build: the table of the generated pktdef.h cases.\n#include \"sdk/PktdefCases.h\"\n\nnamespace WT {\n${chunk_tables}const PktdefChunk* const pktdefChunks[] = {${chunk_list}};\nconst uint32_t pktdefChunkCount = sizeof pktdefChunks / sizeof pktdefChunks[0];\n}\n" @ONLY)
target_sources(wintab_tests PRIVATE ${WT_PKTDEF_CHUNKS} ${WT_PKTDEF_DIR}/PktdefChunks.cpp)
set_source_files_properties(${WT_PKTDEF_CHUNKS} sdk/DriverHeaderMatchTest.cpp sdk/WintabHeaderTest.cpp
  PROPERTIES INCLUDE_DIRECTORIES "${WT_SDK_INCLUDE}")

# The headers as C: C11 (_Static_assert) and C99 (the checks' fallback).
foreach(standard 99 11)
  add_library(wtsdk_c${standard} OBJECT sdk/SdkHeadersInC.c)
  set_target_properties(wtsdk_c${standard} PROPERTIES C_STANDARD ${standard} C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_include_directories(wtsdk_c${standard} PRIVATE ${WT_SDK_INCLUDE})
  target_compile_options(wtsdk_c${standard} PRIVATE ${WT_WARNINGS})
  add_dependencies(wintab_tests wtsdk_c${standard})
endforeach()

# PACKETDATA values for which no record can be built are refused, with the reason.
set(refused_values 0 0x4000)
set(refused_reasons "selects no field" "a bit that is no PK_ field")
foreach(value reason IN ZIP_LISTS refused_values refused_reasons)
  add_test(NAME sdk_pktdef_refuses_${value}
    COMMAND ${CMAKE_CXX_COMPILER} -fsyntax-only -DPACKETDATA=${value} -I${WT_SDK_INCLUDE}
            ${CMAKE_CURRENT_SOURCE_DIR}/sdk/refused/PktdefRefused.cpp)
  set_tests_properties(sdk_pktdef_refuses_${value} PROPERTIES PASS_REGULAR_EXPRESSION "${reason}")
endforeach()

# The SDK of the release that release_package makes: it covers both widths,
# so only the 64-bit tree runs it.
if(WT_WIDTH EQUAL 64)
  add_test(NAME sdk_release COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/sdk/sdk-test.sh ${CMAKE_SOURCE_DIR}/out/release)
  set_tests_properties(sdk_release PROPERTIES FIXTURES_REQUIRED release TIMEOUT 600 RUN_SERIAL TRUE
    ENVIRONMENT "WINEPREFIX=${WT_WINEPREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=wintab32=n")
endif()
