# One interface target carries the warning and sanitizer flags every target uses.
option(LIVRO_WERROR "Treat warnings as errors" OFF)
option(LIVRO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_20)
target_compile_options(project_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                                                  -Wnon-virtual-dtor -Wold-style-cast
                                                  -Wcast-align -Woverloaded-virtual
                                                  -Wconversion -Wsign-conversion)
if(LIVRO_WERROR)
  target_compile_options(project_options INTERFACE -Werror)
endif()
if(LIVRO_SANITIZE)
  target_compile_options(project_options INTERFACE -fsanitize=address,undefined
                                                    -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()
