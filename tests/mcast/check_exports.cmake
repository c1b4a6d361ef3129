# Fails unless LIB's dynamic symbol table defines exactly the library's nine
# functions: MC_OpenCustom under its C++ name, the others under plain C names.
# Usage: cmake -DNM=<nm> -DLIB=<libtrelvox.so> -P check_exports.cmake
set(expected
  MC_Close MC_Open MC_Recv MC_RecvCustom MC_Recv_VB MC_Send MC_SendCustom
  MC_Send_VB _Z13MC_OpenCustomPct)

if(NOT NM)
  set(NM nm)
endif()
execute_process(COMMAND ${NM} -D --defined-only ${LIB}
  OUTPUT_VARIABLE table ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIB}: ${err}")
endif()

set(found "")
set(not_functions "")
string(REPLACE "\n" ";" lines "${table}")
foreach(line IN LISTS lines)
  # "<value> <type> <name>[@version]"; absolute symbols may lack the value.
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^ @]+)")
    list(APPEND found "${CMAKE_MATCH_2}")
    if(NOT CMAKE_MATCH_1 STREQUAL "T")
      list(APPEND not_functions "${CMAKE_MATCH_2} (${CMAKE_MATCH_1})")
    endif()
  endif()
endforeach()

set(extra ${found})
list(REMOVE_ITEM extra ${expected})
set(missing ${expected})
if(found)
  list(REMOVE_ITEM missing ${found})
endif()

if(extra OR missing OR not_functions)
  message(FATAL_ERROR "exports of ${LIB} differ:\n"
    "  extra: ${extra}\n  missing: ${missing}\n  not code: ${not_functions}\n"
    "symbol table:\n${table}")
endif()
list(LENGTH found n)
message(STATUS "exports ok: ${n} symbols: ${found}")
