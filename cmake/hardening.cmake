# The hardening that Debian builds its programs with, for every target:
# position-independent executables, the strong stack protector, relocations
# made read-only and bound at start, and in the optimised builds the checked
# forms of the C library's buffer functions. Those are left out of Debug
# builds, since glibc warns about _FORTIFY_SOURCE without optimisation and
# warnings are errors there.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(
  -fstack-protector-strong
  "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(-Wl,-z,relro,-z,now)
