# Writes OUTPUT, a C++ file whose DemoPage() returns the bytes of INPUT.
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.new
  "// Generated from demo_page.html by embed.cmake.\n"
  "#include \"demo_page.h\"\n\n"
  "namespace idcard::serve {\n"
  "namespace {\n"
  "const unsigned char kPage[] = {\n${bytes}\n};\n"
  "}  // namespace\n\n"
  "std::string DemoPage() {\n"
  "    return std::string(reinterpret_cast<const char*>(kPage), sizeof kPage);\n"
  "}\n\n"
  "}  // namespace idcard::serve\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
