# SPDX-License-Identifier: Apache-2.0
# Turns the GBK bank file IN (LF line ends) into a C++ source OUT that
# defines xiti::FUNCTION() (DefaultBankBytes when not given), with every line
# ended by CR LF.
if(NOT FUNCTION)
  set(FUNCTION DefaultBankBytes)
endif()
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REPLACE "'\\x0d','\\x0a'," "'\\x0a'," bytes "${bytes}")
string(REPLACE "'\\x0a'," "'\\x0d','\\x0a',\n" bytes "${bytes}")
file(WRITE "${OUT}" "// Generated from a bank's readable source; do not edit.\n"
  "#include \"bank/bank.h\"\n\nnamespace xiti {\nnamespace {\n"
  "const char kBank[] = {\n${bytes}};\n}  // namespace\n\n"
  "std::string_view ${FUNCTION}() {\n"
  "  return std::string_view(kBank, sizeof kBank);\n}\n\n"
  "}  // namespace xiti\n")
