# The Windows program's surroundings: the DLLs it runs with, how this build runs Windows programs
# under Wine on a Linux host (tests, discovery), and the zip that a user unpacks and runs.

# A file of the mingw runtime, as the compiler itself finds it.
function(tavelo_mingw_file var name)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                  OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(file "${file}" REALPATH)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${name} not found by ${CMAKE_CXX_COMPILER}")
  endif()
  set(${var} "${file}" PARENT_SCOPE)
endfunction()

function(tavelo_imported_file var target)
  foreach(property IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO IMPORTED_LOCATION)
    get_target_property(file ${target} ${property})
    if(file)
      set(${var} "${file}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no file for ${target}")
endfunction()

tavelo_mingw_file(_tavelo_libstdcxx libstdc++-6.dll)
tavelo_mingw_file(_tavelo_libgcc libgcc_s_seh-1.dll)
tavelo_mingw_file(_tavelo_winpthread libwinpthread-1.dll)
tavelo_imported_file(_tavelo_zlib ZLIB::ZLIB)
get_filename_component(_tavelo_zlib_dir "${_tavelo_zlib}" DIRECTORY)
find_file(TAVELO_ZLIB_DLL zlib1.dll HINTS "${_tavelo_zlib_dir}" "${_tavelo_zlib_dir}/../bin"
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TAVELO_ZLIB_DLL)
  message(FATAL_ERROR "zlib1.dll not found beside ${_tavelo_zlib_dir}")
endif()

set(TAVELO_RUNTIME_DLLS "${_tavelo_libstdcxx};${_tavelo_libgcc};${_tavelo_winpthread};${TAVELO_ZLIB_DLL}")

# The copyright file of the Debian package that installed FILE (for the mingw runtime and zlib it
# holds their licence texts).
function(tavelo_debian_copyright var file)
  execute_process(COMMAND dpkg-query -S "${file}" OUTPUT_VARIABLE owner RESULT_VARIABLE rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REGEX REPLACE "^([^:, ]+).*" "\\1" package "${owner}")
  set(copyright "/usr/share/doc/${package}/copyright")
  if(NOT rc EQUAL 0 OR NOT EXISTS "${copyright}")
    message(FATAL_ERROR "no Debian copyright file for ${file} (package '${package}')")
  endif()
  set(${var} "${copyright}" PARENT_SCOPE)
endfunction()

# The licences the zip carries, as "path in the zip=file": Qt's come with the cached Qt (its
# texts, Debian's copyright file and where its source is), the others from Debian's packages.
tavelo_imported_file(_tavelo_qtcore_dll Qt6::Core)
get_filename_component(_tavelo_qt_prefix "${_tavelo_qtcore_dll}/../.." ABSOLUTE)
set(TAVELO_NOTICES "")
foreach(name LGPL-3.0-only.txt GPL-3.0-only.txt copyright.txt SOURCE.txt)
  if(NOT EXISTS "${_tavelo_qt_prefix}/licenses/${name}")
    message(FATAL_ERROR "${_tavelo_qt_prefix}/licenses/${name} is missing: scripts/windows deps adds it")
  endif()
  list(APPEND TAVELO_NOTICES "licencas/Qt/${name}=${_tavelo_qt_prefix}/licenses/${name}")
endforeach()
tavelo_debian_copyright(_tavelo_gcc_copyright "${_tavelo_libstdcxx}")
tavelo_debian_copyright(_tavelo_winpthread_copyright "${_tavelo_winpthread}")
tavelo_debian_copyright(_tavelo_zlib_copyright "${TAVELO_ZLIB_DLL}")
list(APPEND TAVELO_NOTICES
  "licencas/GCC/copyright.txt=${_tavelo_gcc_copyright}"
  "licencas/GCC/GPL-3.txt=/usr/share/common-licenses/GPL-3"
  "licencas/mingw-w64/copyright.txt=${_tavelo_winpthread_copyright}"
  "licencas/zlib/copyright.txt=${_tavelo_zlib_copyright}")
set(TAVELO_QT_DLL_TARGETS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
# Plugins, by the folder they go into beside the program.
set(TAVELO_QT_PLUGIN_TARGETS platforms=Qt6::QWindowsIntegrationPlugin styles=Qt6::QWindowsVistaStylePlugin)

# Running Windows programs of this build on a Linux host: Wine in a prefix of the build's own,
# with the folders of the DLLs on its path.
if(CMAKE_HOST_UNIX AND NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  tavelo_imported_file(_tavelo_qtcore Qt6::Core)
  get_filename_component(_tavelo_qt_bin "${_tavelo_qtcore}" DIRECTORY)
  set(_tavelo_dirs "")
  foreach(file IN ITEMS "${_tavelo_qtcore}" ${TAVELO_RUNTIME_DLLS})
    get_filename_component(dir "${file}" DIRECTORY)
    list(APPEND _tavelo_dirs "${dir}")
  endforeach()
  list(REMOVE_DUPLICATES _tavelo_dirs)
  list(TRANSFORM _tavelo_dirs PREPEND "Z:")
  list(JOIN _tavelo_dirs "|" TAVELO_WINEPATH)
  string(REPLACE "/" "\\" TAVELO_WINEPATH "${TAVELO_WINEPATH}")
  string(REPLACE "|" ";" TAVELO_WINEPATH "${TAVELO_WINEPATH}")
  set(TAVELO_WINEPREFIX "${CMAKE_BINARY_DIR}/wine")
  set(TAVELO_WINE_PREFIX_SCRIPT "${PROJECT_SOURCE_DIR}/scripts/windows.d/wine-prefix")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run")
endif()

# windows-zip: the program with exactly what it needs to run, packed as
# OrcamentoTavelo-<version>-win64.zip in the build folder.
function(tavelo_windows_zip target tool readme)
  set(files "$<TARGET_FILE:${target}>" "$<TARGET_FILE:${tool}>")
  foreach(qt IN LISTS TAVELO_QT_DLL_TARGETS)
    tavelo_imported_file(file ${qt})
    list(APPEND files "${file}")
  endforeach()
  list(APPEND files ${TAVELO_RUNTIME_DLLS})
  set(plugins "")
  foreach(entry IN LISTS TAVELO_QT_PLUGIN_TARGETS)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 folder)
    list(GET entry 1 plugin)
    tavelo_imported_file(file ${plugin})
    list(APPEND plugins "${folder}=${file}")
  endforeach()
  set(name OrcamentoTavelo-${PROJECT_VERSION}-win64)
  set(notices "LEIA-ME.txt=${readme}" ${TAVELO_NOTICES})
  set(notice_files "")
  foreach(entry IN LISTS notices)
    string(REGEX REPLACE "^[^=]*=" "" file "${entry}")
    list(APPEND notice_files "${file}")
  endforeach()
  # Lists cross into the script joined by "|".
  list(JOIN files "|" files)
  list(JOIN plugins "|" plugins)
  list(JOIN notices "|" notices)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${name}.zip
    COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" "-DPLUGINS=${plugins}" "-DNOTICES=${notices}"
            -DSTRIP=${CMAKE_STRIP} -DSTAGE=${CMAKE_BINARY_DIR}/zip/OrcamentoTavelo
            -DZIP=${CMAKE_BINARY_DIR}/${name}.zip -P ${PROJECT_SOURCE_DIR}/cmake/WindowsZip.cmake
    DEPENDS ${target} ${tool} ${notice_files} ${PROJECT_SOURCE_DIR}/cmake/WindowsZip.cmake
    COMMENT "Packing ${name}.zip"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(windows-zip DEPENDS ${CMAKE_BINARY_DIR}/${name}.zip)
endfunction()
