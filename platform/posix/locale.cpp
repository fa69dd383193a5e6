// The user's number format on POSIX systems.
#include <langinfo.h>
#include <locale.h>

#include "platform/system.h"

char platform::SystemDecimalSeparator() {
  // newlocale/nl_langinfo_l read the environment's locale without touching
  // the process-wide one, which the rest of the program relies on being "C".
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  char separator = '.';
  if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') separator = radix[0];
  freelocale(loc);
  return separator;
}
