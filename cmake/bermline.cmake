# bl_add_library(NAME folder DEPS ...): one static library per subsystem folder,
# made of every source file directly in that folder. A folder with no sources
# yet gives an interface library, so that dependents link it already.
#
# The libraries form layers: a library may link only libraries defined before
# it (the layers below), so the links only look down and never form a loop.
# A folder's sources may include the headers of their own folder and of every
# library below that theirs links, directly or through others; the layer map
# written into the build folder ("layer_map.txt") lists that for the include
# test (tests/layers).
function(bl_add_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  bl_layer_uses(uses ${folder} ${ARG_DEPS})
  set_property(GLOBAL PROPERTY BL_LAYER_USES_${name} ${uses})
  bl_layer_sources(src/${folder} ${uses})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# bl_layer_uses(OUT folder deps...): the source folders a library of `folder`
# linking `deps` may include from (its own, and its libraries' with theirs).
# A game library that is not defined yet stands above: that link is refused.
function(bl_layer_uses out folder)
  set(uses ${folder})
  foreach(dep ${ARGN})
    if(dep MATCHES "^bl_")
      if(NOT TARGET ${dep})
        message(FATAL_ERROR "${folder} links ${dep}, which is not a layer below it: "
                            "a library links only libraries defined before it")
      endif()
      get_property(below GLOBAL PROPERTY BL_LAYER_USES_${dep})
      list(APPEND uses ${below})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES uses)
  set(${out} ${uses} PARENT_SCOPE)
endfunction()

# bl_layer_sources(path folders...): the sources under `path` (from the
# project's root) may include from these source folders. A path nested in
# another keeps a rule of its own.
function(bl_layer_sources path)
  list(JOIN ARGN " " folders)
  set_property(GLOBAL APPEND PROPERTY BL_LAYER_MAP "${path}: ${folders}")
endfunction()

# bl_layer_program(path deps...): the layer rule of a program's sources,
# from the libraries it links.
function(bl_layer_program path)
  bl_layer_uses(uses ${path} ${ARGN})
  list(REMOVE_ITEM uses ${path})
  bl_layer_sources(${path} ${uses})
endfunction()

# Writes the layer map: one line per source path, "path: folder folder ...".
function(bl_write_layer_map file)
  get_property(rules GLOBAL PROPERTY BL_LAYER_MAP)
  list(JOIN rules "\n" text)
  file(WRITE ${file} "${text}\n")
endfunction()

# bl_add_test(NAME folder DEPS ... [LABELS ...]): one GoogleTest program per
# test folder, labelled with the folder's name and any extra labels ("display"
# for tests that need a display: ./test.sh runs those under Xvfb). The test
# kit (tests/testkit) tells tests where the generated game data, the fixtures
# and the scratch space are.
function(bl_add_test name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} bl_testkit GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${folder})
  if(ARG_LABELS)
    # A list does not survive the discovery script, so the extra labels are
    # set by a script of our own that ctest reads after the discovered tests.
    set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_script}
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${folder};${ARG_LABELS}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
  endif()
endfunction()

# bl_write_source_list(FILE TARGET [IGNORE targets...]): writes FILE (only
# when it changes) with what the compiler is given for TARGET and every
# library of ours it links, however deep, but the IGNOREd ones: the source
# folder ("root"), their include folders, their translation units and their
# compile definitions (paths relative to the source folder), and, for the
# record, the toolchain. The racing lines' digest reads it
# (tools/bermline-data/shipping/line_inputs.h).
function(bl_write_source_list file target)
  cmake_parse_arguments(ARG "" "" "IGNORE" ${ARGN})
  set(pending ${target})
  set(seen ${ARG_IGNORE})
  set(includes)
  set(units)
  set(definitions)
  while(pending)
    list(POP_FRONT pending current)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    foreach(property INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
      get_target_property(values ${current} ${property})
      if(values)
        string(REPLACE ";" " " values "${values}")
        list(APPEND definitions "definitions ${current} ${property}: ${values}")
      endif()
    endforeach()
    get_target_property(imported ${current} IMPORTED)
    get_target_property(type ${current} TYPE)
    if(imported)
      continue()
    elseif(type STREQUAL "INTERFACE_LIBRARY")
      set(link_property INTERFACE_LINK_LIBRARIES)
      set(include_properties INTERFACE_INCLUDE_DIRECTORIES)
    else()
      set(link_property LINK_LIBRARIES)
      set(include_properties INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(sources ${current} SOURCES)
      get_target_property(source_dir ${current} SOURCE_DIR)
      foreach(source IN LISTS sources)
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        file(RELATIVE_PATH source "${PROJECT_SOURCE_DIR}" "${source}")
        list(APPEND units "unit ${source}")
      endforeach()
      get_target_property(values ${current} COMPILE_DEFINITIONS)
      if(values)
        string(REPLACE ";" " " values "${values}")
        list(APPEND definitions "definitions ${current} COMPILE_DEFINITIONS: ${values}")
      endif()
    endif()
    foreach(property IN LISTS include_properties)
      get_target_property(dirs ${current} ${property})
      if(NOT dirs)
        continue()
      endif()
      foreach(dir IN LISTS dirs)
        file(RELATIVE_PATH dir "${PROJECT_SOURCE_DIR}" "${dir}")
        if(NOT dir MATCHES "^\\.\\.")
          list(APPEND includes "include ${dir}/")
        endif()
      endforeach()
    endforeach()
    get_target_property(links ${current} ${link_property})
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES includes)
  list(SORT units)
  list(SORT definitions)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  set(content "root ${PROJECT_SOURCE_DIR}/\n")
  foreach(line IN LISTS includes units definitions)
    string(APPEND content "${line}\n")
  endforeach()
  string(STRIP "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}" flags)
  string(APPEND content "toolchain ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}; ODE ${ODE_VERSION}; ${flags}\n")
  set(old "")
  if(EXISTS "${file}")
    file(READ "${file}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${file}" "${content}")
  endif()
endfunction()
