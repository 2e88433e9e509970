# The version of a build: the project's version, then "+git", the number of commits and the short
# commit name (0.1.0+git412.3f9c2ab). Each commit builds a version of its own that apt and dpkg
# order after the ones before it and before the project's next version; outside a git checkout (or
# without git) it is the project's version alone. Read at configure time: `make build` and
# `make package` configure every run, and a new commit configures again any build tree.
#
# Also a script: cmake -DSOURCE_DIR=... -DBASE_VERSION=... -P LumetraVersion.cmake prints it.

function(lumetra_version source_dir base_version out_version)
  set(version "${base_version}")
  find_program(LUMETRA_GIT git)
  if(LUMETRA_GIT)
    # The tree may belong to another user (a build as root): reading commits runs nothing of it.
    set(git "${LUMETRA_GIT}" -c safe.directory=* -C "${source_dir}")
    execute_process(COMMAND ${git} rev-list --count HEAD
                    OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE count_failed ERROR_QUIET)
    execute_process(COMMAND ${git} rev-parse --short=7 HEAD
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE commit_failed ERROR_QUIET)
    if(NOT count_failed AND NOT commit_failed AND count MATCHES "^[0-9]+$" AND commit MATCHES "^[0-9a-f]+$")
      set(version "${base_version}+git${count}.${commit}")
    endif()
  endif()
  set(${out_version} "${version}" PARENT_SCOPE)
endfunction()

# The commit's date in the form of a Debian changelog (RFC 5322), or the time of the build.
function(lumetra_version_date source_dir out_date)
  set(date "")
  find_program(LUMETRA_GIT git)
  if(LUMETRA_GIT)
    execute_process(COMMAND "${LUMETRA_GIT}" -c safe.directory=* -C "${source_dir}" log -1 --format=%cD
                    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    if(failed)
      set(date "")
    endif()
  endif()
  if(date STREQUAL "")
    string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  endif()
  set(${out_date} "${date}" PARENT_SCOPE)
endfunction()

# Configuring again when HEAD moves (a commit, a checkout) keeps the version that of the sources.
function(lumetra_version_watch source_dir)
  find_program(LUMETRA_GIT git)
  if(NOT LUMETRA_GIT)
    return()
  endif()
  execute_process(COMMAND "${LUMETRA_GIT}" -c safe.directory=* -C "${source_dir}" rev-parse --absolute-git-dir
                  OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND EXISTS "${git_dir}/logs/HEAD")
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  lumetra_version("${SOURCE_DIR}" "${BASE_VERSION}" version)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${version}")
endif()
