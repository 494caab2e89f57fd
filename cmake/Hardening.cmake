# The hardening a Debian package carries, in every optimized build: fortified C library calls,
# stack protector, read-only relocations bound at load time, position-independent executables.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
target_compile_options(project_options INTERFACE -fstack-protector-strong)
target_compile_definitions(project_options INTERFACE
                           $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
target_link_options(project_options INTERFACE -Wl,-z,relro,-z,now)
