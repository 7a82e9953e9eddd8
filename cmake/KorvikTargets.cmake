# korvik_add_library(NAME SOURCES ... [LIBS ...])
# A static library of one layer or feature; it exposes src/ as its include root.
function(korvik_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC korvik_options ${ARG_LIBS})
endfunction()

# korvik_embedded_widgets(TARGET HEADER ...)
# Declares the headers of other features' presentation (paths under src/) whose widgets the
# pages of TARGET embed: a picker, a card, a badge. scripts/check-layers accepts an include of
# another feature's presentation only for a header declared here; pushing another feature's
# page is left to the shell, more and onboarding.
function(korvik_embedded_widgets target)
    foreach(header IN LISTS ARGN)
        if(NOT EXISTS "${PROJECT_SOURCE_DIR}/src/${header}")
            message(FATAL_ERROR "korvik_embedded_widgets(${target}): src/${header} does not exist")
        endif()
    endforeach()
    set_property(TARGET ${target} APPEND PROPERTY KORVIK_EMBEDDED_WIDGETS ${ARGN})
endfunction()

# korvik_add_test(NAME SOURCES ... [LIBS ...] [TIMEOUT seconds])
# Every test runs headless, in the Belgrade time zone, and isolates its home, XDG and
# settings folders itself (see tests/support/test_main.h), so it never sees the real
# user's files, keyring or network.
# The program is build/<preset>/tests/NAME; its CTest name carries its area, the folder
# below tests/: tests/core/database/workspace_upgrade_test is core_database_workspace_upgrade_test.
# A NAME that already starts with the area keeps it once (tests/app/shell/app_shell_test).
function(korvik_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    target_link_libraries(${name} PRIVATE korvik_testsupport Qt6::Test ${ARG_LIBS})
    file(RELATIVE_PATH area "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REPLACE "/" "_" area "${area}")
    set(test_name ${name})
    if(area AND NOT area MATCHES "^\\.\\." AND NOT name MATCHES "^${area}_")
        set(test_name ${area}_${name})
    endif()
    add_test(NAME ${test_name} COMMAND ${name})
    set_tests_properties(${test_name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Belgrade;LC_ALL=C.UTF-8;KORVIK_SOURCE_DIR=${PROJECT_SOURCE_DIR};KORVIK_DATA_DIR=${KORVIK_DATA_DIR}")
endfunction()

# korvik_add_benchmark(NAME SOURCES ... [LIBS ...])
function(korvik_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/benchmarks")
    target_link_libraries(${name} PRIVATE korvik_options benchmark::benchmark ${ARG_LIBS})
    if(NOT TARGET korvik_benchmarks)
        add_custom_target(korvik_benchmarks)
    endif()
    add_dependencies(korvik_benchmarks ${name})
endfunction()
