# The archive reader's tests run in io_tests, against archives made at test time by
# 7-Zip and zip; the fuzz target feeds both readers arbitrary bytes.
set(archive_test_dir "${CMAKE_CURRENT_LIST_DIR}")

set(archive_tests ZipFile7ZipTest.cpp ZipFileInfoZipTest.cpp)
list(TRANSFORM archive_tests PREPEND "${archive_test_dir}/")
# io_tests may already have picked these up with its own glob.
get_target_property(io_test_sources io_tests SOURCES)
foreach(source ${archive_tests})
    if(NOT source IN_LIST io_test_sources)
        target_sources(io_tests PRIVATE ${source})
    endif()
endforeach()

# Seeds for the fuzz target: small archives of each kind, made at build time when the
# tools are there; without them the fuzzer starts from nothing.
find_program(ARCHIVE_SEVENZIP NAMES 7z 7zz)
find_program(ARCHIVE_ZIP NAMES zip)
set(archive_seeds "${CMAKE_CURRENT_BINARY_DIR}/archive_fuzzer_seeds")
add_custom_command(
    OUTPUT "${archive_seeds}.stamp"
    COMMAND ${CMAKE_COMMAND} -DOUT=${archive_seeds} -DSEVENZIP=${ARCHIVE_SEVENZIP}
            -DZIP=${ARCHIVE_ZIP} -P "${archive_test_dir}/ArchiveFuzzSeeds.cmake"
    COMMAND ${CMAKE_COMMAND} -E touch "${archive_seeds}.stamp"
    DEPENDS "${archive_test_dir}/ArchiveFuzzSeeds.cmake"
    COMMENT "Making archive fuzz seeds")
add_custom_target(archive_fuzzer_seeds DEPENDS "${archive_seeds}.stamp")

project_add_fuzzer(archive_fuzzer
    SOURCES "${archive_test_dir}/ArchiveFuzzer.cpp"
    DEPENDS io lzma_sdk
    CORPUS "${archive_seeds}")
if(TARGET archive_fuzzer)
    add_dependencies(archive_fuzzer archive_fuzzer_seeds)
endif()
target_link_libraries(io_tests PRIVATE program_support)
