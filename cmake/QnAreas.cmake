# Helpers shared by every folder's CMakeLists.txt.
#
# qn_area_library(<target> [ROOMS <sub-folders...>] DEPS <targets...>)
#   One static library from the .cpp files of the calling folder and of the
#   rooms named (its other sub-folders build their own libraries). The
#   library joins the add-in unless NOT_IN_XLL is given.
#   A folder without sources yet gives an interface library, so dependents
#   link all the same.
set_property(GLOBAL PROPERTY QN_XLL_LIBRARIES "")

function(qn_area_library target)
  cmake_parse_arguments(ARG "NOT_IN_XLL" "" "DEPS;ROOMS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(room IN LISTS ARG_ROOMS)
    file(GLOB room_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.cpp)
    list(APPEND sources ${room_sources})
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
    if(NOT ARG_NOT_IN_XLL)
      set_property(GLOBAL APPEND PROPERTY QN_XLL_LIBRARIES ${target})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
endfunction()

# The longest test programs (a minute or more on a busy machine): a cost
# makes ctest start them first, beside the sweeps, so that the short ones
# fill the processors around them instead of one of these ending the run.
set(QN_LONG_TESTS test_worksheet_annuity_exhibits test_valuation_operation_project test_docs_examples
  test_worksheet_utility_reshape_functions test_worksheet_stored_functions test_core_offline_capped
  test_valuation_envelope test_worksheet_utility_sort_parse_functions)

# qn_add_test(<name> SOURCES <files...> DEPS <targets...>)
#   A GoogleTest program registered with CTest under <name>.
function(qn_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QN_BUILD_DIR=${PROJECT_BINARY_DIR};QN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(name IN_LIST QN_LONG_TESTS)
    set_tests_properties(${name} PROPERTIES COST 500)
  endif()
endfunction()

# qn_add_host_test(<name> SOURCES <files...> [DEPS <targets...>])
#   A test that loads the add-in (QN_XLL) in the stand-in host against the
#   stand-in data service; both are built first.
function(qn_add_host_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  qn_add_test(${name} SOURCES ${ARG_SOURCES}
    DEPS qn_host qn_dataservice_fixture qn_platform_win qn_runtime ${ARG_DEPS})
  target_compile_definitions(${name} PRIVATE QN_XLL="$<TARGET_FILE:Quennex>")
  add_dependencies(${name} Quennex qn-dataservice)
endfunction()

# The add-in itself: every area library linked whole so that its exports stay.
function(qn_add_xll)
  qn_add_xll_module(Quennex ${PROJECT_SOURCE_DIR}/cmake/xll_anchor.cpp)
  set_target_properties(Quennex PROPERTIES OUTPUT_NAME Quennex LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()

# qn_add_xll_module(<target> <sources...>)
#   A shared library holding every area library whole, plus the sources (the
#   add-in, or a test add-in built on it). Only the add-in's interface is
#   exported (addin/exports.map).
function(qn_add_xll_module target)
  get_property(libs GLOBAL PROPERTY QN_XLL_LIBRARIES)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".xll")
  # The library that gives threads' storage back when they end
  # (platform/entry/thread_ends/) is found beside the add-in.
  set_target_properties(${target} PROPERTIES BUILD_RPATH "\$ORIGIN" INSTALL_RPATH "\$ORIGIN")
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  # Whole archives through the linker flags: an area library is also reached
  # through the dependencies of other areas, and CMake refuses one library
  # linked both with and without the WHOLE_ARCHIVE feature. Linked normally
  # as well, for the build order and the usage requirements.
  set(whole "")
  foreach(lib IN LISTS libs)
    list(APPEND whole "$<TARGET_FILE:${lib}>")
  endforeach()
  target_link_libraries(${target} PRIVATE ${libs})
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${whole} "LINKER:--no-whole-archive")
  target_link_libraries(${target} PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/addin/exports.map")
  # Under the fuzzer the sanitizers' runtimes come from the program that
  # loads the add-in, so the library may leave them undefined.
  if(NOT QN_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/addin/exports.map)
endfunction()

# qn_add_bench(<name> SOURCES <files...> DEPS <targets...>)
#   A Google Benchmark program; built with the project, run by hand.
function(qn_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# qn_add_tests_per_file(<prefix> [ROOMS <sub-folders...>] DEPS <targets...>)
#   One GoogleTest program for every *_test.cpp in the calling folder and the
#   rooms named, named <prefix>_<stem>, so that suites build and fail
#   independently.
function(qn_add_tests_per_file prefix)
  cmake_parse_arguments(ARG "" "" "DEPS;ROOMS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(room IN LISTS ARG_ROOMS)
    file(GLOB room_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*_test.cpp)
    list(APPEND files ${room_files})
  endforeach()
  foreach(file IN LISTS files)
    get_filename_component(stem ${file} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    qn_add_test(${prefix}_${stem} SOURCES ${file} DEPS ${ARG_DEPS})
  endforeach()
endfunction()
