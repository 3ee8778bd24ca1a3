# System libraries that a program may link from their static archives.
#
# Every start of a program pays for each shared library it loads: the
# mapping, the symbol lookups of its relocations through every library
# loaded before it, and the pages those relocations dirty. `zand --help`
# spent most of its time in the dynamic loader for the libraries below and
# those they bring. A program that sets the target property
# ZAND_STATIC_LIBRARIES to ON links their archives instead; everything
# else (the test and benchmark programs) links the shared libraries, so
# that the build folder does not hold a copy of ICU's data per program.
#
# zand_system_library(<name> <pkg-config module>...) creates the interface
# target zand_lib_<name>: the modules' include folders, and either their
# shared libraries or, in a program with the property set, the archives of
# `pkg-config --static` in link order. Only libraries of the C and C++
# run-times stay shared. Where an archive is missing, the shared form is
# linked everywhere. (libsystemd has no archive; the desktop package loads
# it on first use instead.)

find_package(PkgConfig REQUIRED)

option(ZAND_STATIC_LIBRARIES "Let the zand program link ICU, FreeType, PCRE2, uchardet, libsodium, Cairo, Expat and the image codecs statically" ON)

function(zand_system_library name)
  set(prefix ZAND_SYSLIB_${name})
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${ARGN})
  set(archives)
  set(complete TRUE)
  foreach(lib IN LISTS ${prefix}_STATIC_LIBRARIES)
    if(lib MATCHES "^(c|m|dl|rt|pthread|stdc\\+\\+|gcc_s)$")
      continue()
    endif()
    find_library(ZAND_ARCHIVE_${lib} NAMES lib${lib}.a HINTS ${${prefix}_STATIC_LIBRARY_DIRS})
    if(NOT ZAND_ARCHIVE_${lib})
      set(complete FALSE)
      break()
    endif()
    list(APPEND archives ${ZAND_ARCHIVE_${lib}})
  endforeach()
  # pkg-config repeats a library that several others need; its last place
  # comes after all of them.
  list(REVERSE archives)
  list(REMOVE_DUPLICATES archives)
  list(REVERSE archives)

  add_library(zand_lib_${name} INTERFACE)
  target_include_directories(zand_lib_${name} SYSTEM INTERFACE ${${prefix}_INCLUDE_DIRS})
  if(ZAND_STATIC_LIBRARIES AND complete)
    # Evaluated for the program being linked, not for the library using it.
    target_link_libraries(zand_lib_${name} INTERFACE
      "$<IF:$<BOOL:$<TARGET_PROPERTY:ZAND_STATIC_LIBRARIES>>,${archives},PkgConfig::${prefix}>")
  else()
    if(ZAND_STATIC_LIBRARIES)
      message(STATUS "zand: no static archive for every library of ${ARGN}; linking them shared")
    endif()
    target_link_libraries(zand_lib_${name} INTERFACE PkgConfig::${prefix})
  endif()
endfunction()

# The same for a library that has no pkg-config module: its imported
# target for the shared form and the file name of its archive, which needs
# no other library.
function(zand_system_archive name imported archive)
  find_library(ZAND_ARCHIVE_${archive} NAMES lib${archive}.a)
  add_library(zand_lib_${name} INTERFACE)
  if(ZAND_STATIC_LIBRARIES AND ZAND_ARCHIVE_${archive})
    target_include_directories(zand_lib_${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${imported},INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(zand_lib_${name} INTERFACE
      "$<IF:$<BOOL:$<TARGET_PROPERTY:ZAND_STATIC_LIBRARIES>>,${ZAND_ARCHIVE_${archive}},${imported}>")
  else()
    if(ZAND_STATIC_LIBRARIES)
      message(STATUS "zand: no static archive of ${archive}; linking it shared")
    endif()
    target_link_libraries(zand_lib_${name} INTERFACE ${imported})
  endif()
endfunction()

include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" ZAND_LINKER_PACKS_RELOCS)

# A program whose start-up time counts: it links the archives, and the C++
# run-time into itself too (the sanitizers need the shared one). Its
# relative relocations are packed (DT_RELR), which leaves the loader a few
# kilobytes to read instead of a few hundred.
function(zand_quick_start target)
  if(ZAND_LINKER_PACKS_RELOCS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
  if(NOT ZAND_STATIC_LIBRARIES)
    return()
  endif()
  set_target_properties(${target} PROPERTIES ZAND_STATIC_LIBRARIES ON)
  if(NOT ZAND_SANITIZE AND NOT ZAND_TSAN)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
