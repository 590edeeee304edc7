# Shared build settings and the helpers every folder uses to declare its targets.

set(PROJECT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion -Wformat=2)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports intrusive reference counting as use after free; the AddressSanitizer
    # build checks real ones.
    list(APPEND PROJECT_WARNINGS -Wno-use-after-free)
endif()

if(PROJECT_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(PROJECT_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(PROJECT_SANITIZE)
    message(FATAL_ERROR "Unknown PROJECT_SANITIZE value '${PROJECT_SANITIZE}'")
endif()

# With the fuzz targets on, every library carries coverage instrumentation, so the fuzzers
# see the code they exercise and not only their own sources.
if(PROJECT_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Assertions guard programming errors and stay on in every build type.
foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
    string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
    string(REPLACE "-DNDEBUG" "" CMAKE_C_FLAGS_${config} "${CMAKE_C_FLAGS_${config}}")
endforeach()

# project_link_at_start_when_sanitized(TARGET libs...)
# For libraries that TARGET loads later by dlopen, itself or through a module. The
# AddressSanitizer build's leak checker misreads the thread-local blocks of such libraries
# and can crash at the exit of a program whose threads hold them: there the programs linking
# TARGET load them at start.
function(project_link_at_start_when_sanitized target)
    if(PROJECT_SANITIZE STREQUAL "address")
        target_link_libraries(${target} INTERFACE -Wl,--push-state,--no-as-needed ${ARGN}
                              -Wl,--pop-state)
    endif()
endfunction()

# project_load_on_first_use(TARGET DEFINE LIBRARY)
# TARGET loads the shared library of the imported target LIBRARY itself, when it first needs
# it (lang::LoadedLibrary), so runs that never do don't map it and the libraries it brings.
# It is compiled against LIBRARY's headers and gets the library's soname (libname.so.N) as
# the string macro DEFINE.
function(project_load_on_first_use target define library)
    get_target_property(file ${library} IMPORTED_LOCATION)
    if(NOT file)
        get_target_property(file ${library} IMPORTED_LOCATION_RELEASE)
    endif()
    if(NOT file)
        # A pkg-config target names its library files in its link libraries.
        get_target_property(file ${library} INTERFACE_LINK_LIBRARIES)
        list(GET file 0 file)
    endif()
    file(REAL_PATH "${file}" file)
    get_filename_component(name "${file}" NAME)
    string(REGEX REPLACE "^(.+\\.so\\.[0-9]+)(\\.[0-9]+)*$" "\\1" soname "${name}")
    if(soname STREQUAL name AND NOT name MATCHES "\\.so\\.[0-9]+$")
        message(FATAL_ERROR "Cannot tell the soname of ${library} from ${file}")
    endif()
    target_compile_definitions(${target} PRIVATE ${define}="${soname}")
    get_target_property(includes ${library} INTERFACE_INCLUDE_DIRECTORIES)
    target_include_directories(${target} SYSTEM PUBLIC ${includes})
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
    project_link_at_start_when_sanitized(${target} ${library})
endfunction()

# project_add_library(NAME SOURCES ... [DEPENDS libs...] [PRIVATE_DEPENDS libs...])
# One static library per namespace folder; headers are included as <folder/File.h>.
function(project_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/source"
                               "${CMAKE_SOURCE_DIR}")
    target_compile_options(${name} PRIVATE ${PROJECT_WARNINGS} -Werror)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
endfunction()

# project_add_test(NAME SOURCES ... DEPENDS libs... [LABELS labels...] [ENV VAR=value...])
# A GoogleTest program whose cases CTest runs one by one.
function(project_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${PROJECT_WARNINGS} -Werror)
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main
                          GTest::gmock)
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
    include(GoogleTest)
    gtest_discover_tests(${name}
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        TEST_LIST ${name}_TESTS
        DISCOVERY_TIMEOUT 60)
    # The environment and labels are set once the tests are known: a list-valued
    # property does not survive being handed through gtest_discover_tests.
    # Temporary files go to a short folder of the build's own, so builds testing side by
    # side never share a fixture folder.
    string(MD5 build_hash "${CMAKE_BINARY_DIR}")
    string(SUBSTRING "${build_hash}" 0 8 build_hash)
    set(test_tmp "/tmp/t${build_hash}")
    file(MAKE_DIRECTORY "${test_tmp}")
    set(env ALSOFT_DRIVERS=null TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR} TEST_TMPDIR=${test_tmp}
            TMPDIR=${test_tmp})
    # Mesa's llvmpipe loads libLLVM, whose thread-locals the drawing thread touches. clang
    # 14's LeakSanitizer notes such a block of a loaded library in its __tls_get_addr hook,
    # and takes the 16 bytes before a block that starts 16 bytes into a page for its bounds;
    # glibc allocates the blocks with malloc, so those bytes are the allocator's chunk header
    # and the leak check at exit crashes scanning the range they give. Programs that draw
    # with the driver leave __tls_get_addr alone: a root less can add leak reports, never
    # hide one.
    if("gl" IN_LIST ARG_LABELS)
        list(APPEND env LSAN_OPTIONS=intercept_tls_get_addr=0)
    endif()
    list(APPEND env ${ARG_ENV})
    set(props_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
    string(CONCAT props
        "if(${name}_TESTS)\n"
        "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
        "      ENVIRONMENT [==[${env}]==] LABELS [==[${ARG_LABELS}]==])\n"
        "endif()\n")
    file(CONFIGURE OUTPUT "${props_file}" CONTENT "${props}" @ONLY)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props_file}")
endfunction()

# project_add_fuzzer(NAME SOURCES ... DEPENDS libs... [CORPUS dir])
# A libFuzzer target, built only with PROJECT_FUZZ, run by CTest for a bounded time.
set(PROJECT_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz target runs under CTest")
function(project_add_fuzzer name)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPENDS" ${ARGN})
    if(NOT PROJECT_FUZZ)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${PROJECT_WARNINGS} -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    set(corpus "${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus")
    set(args -max_total_time=${PROJECT_FUZZ_SECONDS} -rss_limit_mb=4096 -print_final_stats=0)
    if(ARG_CORPUS)
        set(seed "${ARG_CORPUS}")
    else()
        set(seed "")
    endif()
    add_test(NAME fuzz.${name}
             COMMAND ${CMAKE_COMMAND} -E env ALSOFT_DRIVERS=null
                     sh -c "mkdir -p '${corpus}' && exec \"$0\" \"$@\" '${corpus}' ${seed}"
                     $<TARGET_FILE:${name}> ${args})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
endfunction()
