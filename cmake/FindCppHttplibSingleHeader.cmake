# cpp-httplib as one header, httplib.h, in a folder of its own, for both
# builds (Debian's libcpp-httplib-dev is split into declarations and a Linux
# library, which the Windows build cannot link; scripts/setup makes this
# copy from the same Debian source package).
#
# CppHttplibSingleHeader_DIR (cache): the folder holding httplib.h; by
# default where scripts/setup puts it.
#
# Sets CppHttplibSingleHeader_FOUND, CppHttplibSingleHeader_VERSION and
# CppHttplibSingleHeader_HEADER (the header's full path).
set(CppHttplibSingleHeader_DIR /usr/local/include/recogn-cpp-httplib
  CACHE PATH "The folder of cpp-httplib's single header httplib.h")

unset(CppHttplibSingleHeader_HEADER)
unset(CppHttplibSingleHeader_VERSION)
if(EXISTS ${CppHttplibSingleHeader_DIR}/httplib.h)
  set(CppHttplibSingleHeader_HEADER ${CppHttplibSingleHeader_DIR}/httplib.h)
  file(STRINGS ${CppHttplibSingleHeader_HEADER} version_line REGEX "#define CPPHTTPLIB_VERSION \"[0-9.]+\"")
  string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" CppHttplibSingleHeader_VERSION "${version_line}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(CppHttplibSingleHeader
  REQUIRED_VARS CppHttplibSingleHeader_HEADER CppHttplibSingleHeader_VERSION
  VERSION_VAR CppHttplibSingleHeader_VERSION
  REASON_FAILURE_MESSAGE "set CppHttplibSingleHeader_DIR, or run scripts/setup")
