// UTF-8 and UTF-16 text for the files of the Win32 backend that include
// <windows.h>: win32.h passes text as UTF-8, Windows' wide functions take
// UTF-16. Defined in system.cpp.
#pragma once

#include <string>

namespace win32 {

std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

}  // namespace win32
