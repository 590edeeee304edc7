# Build settings the game reads. Each can be overridden when configuring, for example
#   cmake -DCIPHER_BUNDLE_KEY=<64 hex digits> ...
# The defaults are the keys of the project's own sample and test bundles. Keys are never
# logged or printed by the program.

set(CIPHER_BUNDLE_KEY "e74b725061f5fb38005ed75051dccebf56f6ea286e2ba590970e4d2ec72961f6"
    CACHE STRING "AES-256 key of the data files in the bundle (64 hex digits)")
set(CIPHER_SAVE_KEY "86071e15d2d5a13498129980174ae615fc8e9f2c6d2f8f7bc4c9cb51d5143626"
    CACHE STRING "AES-256 key of the tables saved in the app-data folder (64 hex digits)")

foreach(key CIPHER_BUNDLE_KEY CIPHER_SAVE_KEY)
    if(NOT "${${key}}" MATCHES "^[0-9a-fA-F]+$")
        message(FATAL_ERROR "${key} must be 64 hex digits")
    endif()
    string(LENGTH "${${key}}" length)
    if(NOT length EQUAL 64)
        message(FATAL_ERROR "${key} must be 64 hex digits")
    endif()
endforeach()

# The keys reach the game as a generated header that fills each key one byte at a time,
# so neither key is stored as one piece in the program.
function(write_key_filler out_var name hex)
    set(body "inline void ${name}(std::vector<uint8_t>& key) {\n    key.clear();\n")
    foreach(i RANGE 0 62 2)
        string(SUBSTRING "${hex}" ${i} 2 byte)
        string(APPEND body "    key.push_back(0x${byte});\n")
    endforeach()
    string(APPEND body "}\n")
    set(${out_var} "${body}" PARENT_SCOPE)
endfunction()
write_key_filler(bundle_filler fillBundleKey "${CIPHER_BUNDLE_KEY}")
write_key_filler(save_filler fillSaveKey "${CIPHER_SAVE_KEY}")
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/DataCipherKeys.h"
     CONTENT "#pragma once\n// Generated from config/settings.cmake.\n#include <cstdint>\n#include <vector>\n\nnamespace cipher_keys {\n@bundle_filler@\n@save_filler@} // namespace cipher_keys\n"
     @ONLY)
include_directories("${CMAKE_BINARY_DIR}/generated")

# The application's analytics key: 20 upper-case letters and digits. The default is the
# key of the project's own sample build. Like the cipher keys it reaches the game one
# character at a time and is never logged.
set(ANALYTICS_KEY "SAMPLEANALYTICSKEY00"
    CACHE STRING "Analytics key of the application (20 upper-case letters and digits)")
if(NOT "${ANALYTICS_KEY}" MATCHES "^[A-Z0-9]+$")
    message(FATAL_ERROR "ANALYTICS_KEY must be 20 upper-case letters and digits")
endif()
string(LENGTH "${ANALYTICS_KEY}" length)
if(NOT length EQUAL 20)
    message(FATAL_ERROR "ANALYTICS_KEY must be 20 upper-case letters and digits")
endif()
set(analytics_filler "inline void fillAnalyticsKey(std::string& key) {\n    key.clear();\n")
foreach(i RANGE 0 19)
    string(SUBSTRING "${ANALYTICS_KEY}" ${i} 1 character)
    string(APPEND analytics_filler "    key.push_back('${character}');\n")
endforeach()
string(APPEND analytics_filler "}\n")
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/AnalyticsKeys.h"
     CONTENT "#pragma once\n// Generated from config/settings.cmake.\n#include <string>\n\nnamespace analytics_keys {\n@analytics_filler@} // namespace analytics_keys\n"
     @ONLY)

# The most memory, in MB, that one Lua interpreter may hold; a script that allocates past
# it gets Lua's "not enough memory" error. The runner's --lua-memory overrides it.
set(LUA_MEMORY_LIMIT_MB 1024 CACHE STRING "Most memory one Lua interpreter may hold, in MB")
if(NOT LUA_MEMORY_LIMIT_MB MATCHES "^[1-9][0-9]*$" OR LUA_MEMORY_LIMIT_MB GREATER 1048576)
    message(FATAL_ERROR "LUA_MEMORY_LIMIT_MB must be a whole number from 1 to 1048576")
endif()
