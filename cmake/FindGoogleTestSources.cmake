# GoogleTest's sources, for builds that compile it with their own compiler
# (the Windows cross build: no prebuilt GoogleTest fits it).
#
# GoogleTestSources_DIR (cache): the folder holding googletest/ and
# googlemock/ and their top CMakeLists.txt; by default where Debian's
# googletest package puts them.
#
# Sets GoogleTestSources_FOUND and GoogleTestSources_VERSION.
set(GoogleTestSources_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources (googletest/, googlemock/, CMakeLists.txt)")

if(EXISTS ${GoogleTestSources_DIR}/CMakeLists.txt AND EXISTS ${GoogleTestSources_DIR}/googletest/CMakeLists.txt)
  file(STRINGS ${GoogleTestSources_DIR}/CMakeLists.txt version_line REGEX "set\\(GOOGLETEST_VERSION [0-9.]+\\)")
  string(REGEX REPLACE ".*GOOGLETEST_VERSION ([0-9.]+).*" "\\1" GoogleTestSources_VERSION "${version_line}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(GoogleTestSources
  REQUIRED_VARS GoogleTestSources_DIR GoogleTestSources_VERSION
  VERSION_VAR GoogleTestSources_VERSION
  REASON_FAILURE_MESSAGE "set GoogleTestSources_DIR, or run scripts/setup")
