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
