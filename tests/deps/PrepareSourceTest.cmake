# Checks how a dependency's Debian source is picked and patched, on small made-up sources.
#   cmake -DCASE=<name> -DWORK=<folder> -DMODULE=<deps/PrepareSource.cmake> -P PrepareSourceTest.cmake
# With -DRUN=1 it only picks and patches, so that the caller can see a stop as an exit code.

if(RUN)
    include("${MODULE}")
    deps_recorded_version(wanted probe "${WORK}/sources.txt" demo)
    deps_pick_source(pristine version "${WORK}/cache" demo "${wanted}" "${probe}")
    file(REMOVE_RECURSE "${WORK}/work")
    file(COPY "${pristine}/" DESTINATION "${WORK}/work")
    file(GLOB patches "${WORK}/patches/*.patch")
    deps_apply_patches("${WORK}/work" demo "${version}" "${wanted}" ${patches})
    message(STATUS "picked ${pristine}")
    return()
endif()

set(lines "")
foreach(i RANGE 1 10)
    string(APPEND lines "line ${i}\n")
endforeach()
string(REPLACE "line 5\n" "five\n" patched "${lines}")
# The context around the change; with the first line altered the hunk still applies with
# patch's default fuzz.
string(REPLACE "line 2\n" "line two\n" drifted "${lines}")

# A source folder `name` in the cache, of Debian version `version`, holding `text`.
function(make_source name version text)
    file(WRITE "${WORK}/cache/${name}/debian/changelog"
         "demo (${version}) unstable; urgency=medium\n\n  * Test.\n")
    file(WRITE "${WORK}/cache/${name}/src/a.txt" "${text}")
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/sources.txt" "# package version probe\ndemo 1.0-2 src/a.txt\n")
file(WRITE "${WORK}/patches/0001-change.patch"
     "--- a/src/a.txt\n+++ b/src/a.txt\n@@ -2,7 +2,7 @@\n line 2\n line 3\n line 4\n"
     "-line 5\n+five\n line 6\n line 7\n line 8\n")

# Each case: the sources, whether picking and patching succeeds, what the output must
# hold, and the folder picked.
if(CASE STREQUAL "recorded")
    make_source(demo-0.9 0.9-1 "${lines}")
    make_source(demo-1.0 1.0-2 "${lines}")
    set(expect_ok TRUE)
    set(expect_text "picked ${WORK}/cache/demo-1.0")
elseif(CASE STREQUAL "fuzz")
    make_source(demo-1.0 1.0-2 "${drifted}")
    execute_process(COMMAND patch -p1 --dry-run -i "${WORK}/patches/0001-change.patch"
                    WORKING_DIRECTORY "${WORK}/cache/demo-1.0" RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "fuzz")
        message(FATAL_ERROR "the drifted source should take the patch with fuzz: ${out}")
    endif()
    set(expect_ok FALSE)
    set(expect_text "Patch 0001-change.patch does not apply cleanly to demo 1.0-2: patching file src/a.txt Hunk #1 FAILED")
elseif(CASE STREQUAL "applied")
    make_source(demo-1.0 1.0-2 "${patched}")
    set(expect_ok FALSE)
    set(expect_text "Patch 0001-change.patch does not apply cleanly to demo 1.0-2")
elseif(CASE STREQUAL "newer")
    make_source(demo-1.0 1.0-3 "${lines}")
    set(expect_ok TRUE)
    set(expect_text "demo 1.0-3 is not 1.0-2, which the patches were written for; all 1 apply cleanly")
elseif(CASE STREQUAL "newer-drifted")
    make_source(demo-1.0 1.0-3 "${drifted}")
    set(expect_ok FALSE)
    set(expect_text "Patch 0001-change.patch does not apply cleanly to demo 1.0-3 (the patches were written for 1.0-2)")
elseif(CASE STREQUAL "several")
    make_source(demo-1.0 1.0-3 "${lines}")
    make_source(demo-1.1 1.1-1 "${lines}")
    set(expect_ok FALSE)
    set(expect_text "Several demo sources in ${WORK}/cache and none is 1.0-2")
elseif(CASE STREQUAL "missing")
    file(MAKE_DIRECTORY "${WORK}/cache")
    set(expect_ok FALSE)
    set(expect_text "demo source not found in ${WORK}/cache")
else()
    message(FATAL_ERROR "unknown case ${CASE}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -DRUN=1 "-DWORK=${WORK}" "-DMODULE=${MODULE}"
                        -P "${CMAKE_CURRENT_LIST_FILE}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REGEX REPLACE "[ \t\n]+" " " flat "${out}")
if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "expected success, got exit ${rc}:\n${out}")
elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "expected a stop, got success:\n${out}")
endif()
string(FIND "${flat}" "${expect_text}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${expect_text}\" in:\n${out}")
endif()
if(expect_ok)
    file(READ "${WORK}/work/src/a.txt" result)
    if(NOT result STREQUAL patched)
        message(FATAL_ERROR "the copy was not patched:\n${result}")
    endif()
endif()
