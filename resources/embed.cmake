# Turns the resource texts into C++ sources linked into the executable:
#   -DFORM=<form description> -DFORM_CLASS=<class> -DMODULE=<module text> -DOUT=<file.cpp>
#   [-DMODULE_SECTION=OFF]: leave the module description out (Windows builds
#   carry it as a resource of the executable instead)
file(READ "${FORM}" form_text)
string(FIND "${form_text}" ")vellumrig_res\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${FORM} contains the raw-string delimiter")
endif()

# The module description is stored as UTF-16LE code units with no byte-order
# mark and no terminator, in an allocated section of its own.
file(READ "${MODULE}" module_hex HEX)
string(LENGTH "${module_hex}" hex_length)
set(units "")
set(i 0)
while(i LESS hex_length)
  string(SUBSTRING "${module_hex}" ${i} 2 byte)
  if(byte STRGREATER_EQUAL "80")
    message(FATAL_ERROR "${MODULE}: only ASCII text is supported")
  endif()
  string(APPEND units "0x${byte}, ")
  math(EXPR i "${i} + 2")
endwhile()

set(module_part "
__attribute__((section(\"DESCRIPTION\"), used, retain))
extern const char16_t kModuleDescription[] = {${units}};
")
if(DEFINED MODULE_SECTION AND NOT MODULE_SECTION)
  set(module_part "")
endif()

file(WRITE "${OUT}.tmp" "// Generated from the files in resources/: do not edit.
#include \"platform/form_description.h\"

namespace {

const char kFormDescription[] = R\"vellumrig_res(${form_text})vellumrig_res\";

struct Register {
  Register() { platform::RegisterEmbeddedFormDescription(\"${FORM_CLASS}\", kFormDescription); }
} registerForm;

}  // namespace
${module_part}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
