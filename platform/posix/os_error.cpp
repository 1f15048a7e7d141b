/*
 * Uses errno as the last error and turns codes into text: resolver messages first, then the
 * system's description in the environment's locale.
 */
#include "platform/os_error.h"

#include <locale.h>
#include <string.h>

#include <cerrno>

#include "platform/socket.h"

namespace platform {

int LastError() {
  return errno;
}

void SetLastError(int code) {
  errno = code;
}

std::string ErrorText(int code) {
  if (std::string text = ResolverErrorText(code); !text.empty()) return text;
  // strerrordesc_np gives null for a code the system does not know, which yields empty text
  // instead of a generic "Unknown error" string.
  if (strerrordesc_np(code) == nullptr) return {};
  // The user's language comes from the environment, whatever the process set.
  static const locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  std::string text = user ? strerror_l(code, user) : strerrordesc_np(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace platform
