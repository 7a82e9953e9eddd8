# Compiler settings shared by every target of this project (not by third-party code,
# whose headers come in as system includes through their imported targets).
add_library(korvik_options INTERFACE)
target_compile_options(korvik_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Woverloaded-virtual -Wformat=2 -Werror
    # GCC 12's optimiser reports std::optional<QString> copies as maybe-uninitialized (a known
    # false positive that only shows with inlining); debug and sanitizer builds keep the check.
    $<$<NOT:$<CONFIG:Debug>>:-Wno-maybe-uninitialized>)
target_compile_definitions(korvik_options INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

option(KORVIK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KORVIK_SANITIZE)
    target_compile_options(korvik_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(korvik_options INTERFACE -fsanitize=address,undefined)
endif()

# The libFuzzer build (preset fuzz, clang 14): every library is instrumented for the fuzzer and
# the sanitizers; only the fuzz targets link libFuzzer's main. clang 14 cannot compile
# libstdc++ 12's <source_location>, so a shim header stands in for it (tests/fuzz/shim).
option(KORVIK_FUZZ "Build the libFuzzer targets of tests/fuzz (clang only)" OFF)
if(KORVIK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "KORVIK_FUZZ needs clang (the fuzz preset uses clang++-14)")
    endif()
    # -fno-sanitize=function: clang 14 fails with "Cannot represent a difference across
    # sections" on coroutines when that check and the fuzzer's coverage are both on.
    target_compile_options(korvik_options INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer -O1)
    target_link_options(korvik_options INTERFACE -fsanitize=address,undefined)
    target_include_directories(korvik_options SYSTEM BEFORE INTERFACE "${PROJECT_SOURCE_DIR}/tests/fuzz/shim")
endif()
