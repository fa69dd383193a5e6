// The user's registry values (HKEY_CURRENT_USER), as whole numbers.
#include <windows.h>

#include "platform/win32/text.h"
#include "platform/win32/win32.h"

namespace win32 {
namespace {

// An open key, closed when it goes.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::vector<UserDword> ReadUserDwords(const std::string& key,
                                      const std::vector<std::string>& names) {
  std::vector<UserDword> values(names.size());
  Key k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(key).c_str(), 0, KEY_QUERY_VALUE, k.Out()) !=
      ERROR_SUCCESS) {
    return values;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    DWORD type = REG_NONE, data = 0, size = sizeof data;
    const LSTATUS status = RegQueryValueExW(k.Get(), Wide(names[i]).c_str(), nullptr, &type,
                                            reinterpret_cast<BYTE*>(&data), &size);
    if (status == ERROR_FILE_NOT_FOUND) continue;
    // Anything else that is not four bytes of REG_DWORD (ERROR_MORE_DATA
    // for a longer value of another type among them) is there but mistyped.
    if (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof data) {
      values[i].type = UserDword::kDword;
      values[i].value = data;
    } else {
      values[i].type = UserDword::kOther;
    }
  }
  return values;
}

bool WriteUserDwords(const std::string& key,
                     const std::vector<std::pair<std::string, std::uint32_t>>& values) {
  Key k;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, Wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, k.Out(), nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = true;
  for (const auto& [name, value] : values) {
    const DWORD data = value;
    ok = RegSetValueExW(k.Get(), Wide(name).c_str(), 0, REG_DWORD,
                        reinterpret_cast<const BYTE*>(&data), sizeof data) == ERROR_SUCCESS &&
         ok;
  }
  return ok;
}

}  // namespace win32
