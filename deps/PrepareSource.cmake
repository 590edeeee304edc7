# Picks the unpacked Debian source of a dependency and applies our patches to a copy of
# it. Used by deps/CMakeLists.txt when configuring, and by the tests in script mode.

# Reads the version of the source package in `dir` from its debian/changelog.
function(deps_source_version out_var dir)
    set(version "")
    if(EXISTS "${dir}/debian/changelog")
        file(STRINGS "${dir}/debian/changelog" first LIMIT_COUNT 1)
        if(first MATCHES "^[^ ]+ \\(([^)]+)\\)")
            set(version "${CMAKE_MATCH_1}")
        endif()
    endif()
    set(${out_var} "${version}" PARENT_SCOPE)
endfunction()

# Reads the version recorded for `package` in sources.txt, and the file its source must hold.
function(deps_recorded_version version_var probe_var list_file package)
    file(STRINGS "${list_file}" lines REGEX "^${package} ")
    if(NOT lines MATCHES "^[^ ]+ ([^ ]+) ([^ ]+)$")
        message(FATAL_ERROR "${list_file} records no version of ${package}")
    endif()
    set(${version_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(${probe_var} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# Finds the unpacked source of `package` in `deps_dir`: the folder of the recorded version
# when there is one, else the only folder there is. Several folders and none of the recorded
# version is refused rather than guessed.
function(deps_pick_source dir_var version_var deps_dir package wanted probe)
    file(GLOB found LIST_DIRECTORIES true "${deps_dir}/${package}-*")
    set(candidates "")
    set(described "")
    foreach(dir ${found})
        if(IS_DIRECTORY "${dir}" AND EXISTS "${dir}/${probe}")
            deps_source_version(version "${dir}")
            if(version STREQUAL wanted)
                set(${dir_var} "${dir}" PARENT_SCOPE)
                set(${version_var} "${version}" PARENT_SCOPE)
                return()
            endif()
            list(APPEND candidates "${dir}")
            if(version STREQUAL "")
                set(version "no debian/changelog")
            endif()
            list(APPEND described "${dir} (${version})")
        endif()
    endforeach()
    list(LENGTH candidates count)
    if(count EQUAL 0)
        message(FATAL_ERROR "${package} source not found in ${deps_dir}; run tools/setup.sh")
    elseif(count GREATER 1)
        list(JOIN described ", " described)
        message(FATAL_ERROR "Several ${package} sources in ${deps_dir} and none is ${wanted}, "
                            "which the patches were written for: ${described}. Keep one.")
    endif()
    list(GET candidates 0 dir)
    deps_source_version(version "${dir}")
    if(version STREQUAL "")
        message(FATAL_ERROR "${dir} has no debian/changelog: cannot tell which ${package} "
                            "version it is (the patches were written for ${wanted})")
    endif()
    set(${dir_var} "${dir}" PARENT_SCOPE)
    set(${version_var} "${version}" PARENT_SCOPE)
endfunction()

# Applies `patches` in order to the tree in `work`, each exactly as written: no fuzz, never
# reversed. Stops at the first that does not apply, naming the package and its version.
function(deps_apply_patches work package version wanted)
    foreach(p ${ARGN})
        execute_process(
            COMMAND patch -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch
                    --reject-file=- -i "${p}"
            WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
        if(NOT rc EQUAL 0)
            get_filename_component(name "${p}" NAME)
            set(written "")
            if(NOT version STREQUAL wanted)
                set(written " (the patches were written for ${wanted})")
            endif()
            message(FATAL_ERROR "Patch ${name} does not apply cleanly to ${package} ${version}"
                                "${written}:\n${out}")
        endif()
    endforeach()
    if(NOT version STREQUAL wanted)
        list(LENGTH ARGN count)
        message(STATUS "${package} ${version} is not ${wanted}, which the patches were written "
                       "for; all ${count} apply cleanly")
    endif()
endfunction()
