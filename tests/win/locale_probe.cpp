// Prints the decimal separator the program takes from the user's locale and
// compares it with the expected one. Status 0 when equal.
// Usage: locale_probe SEPARATOR
#include <cstdio>

#include "platform/sysutils.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0' || argv[1][1] != '\0') {
    std::fprintf(stderr, "usage: locale_probe SEPARATOR\n");
    return 2;
  }
  const char separator = LocaleDecimalSeparator();
  std::printf("decimal separator '%c'\n", separator);
  return separator == argv[1][0] ? 0 : 1;
}
