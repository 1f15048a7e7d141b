#include "platform/shared_file.h"

namespace platform {

// Gives the failure text for each reason OpenRegularForAppend refuses a file.
const char* RefusalText(OpenRefusal refusal) {
  switch (refusal) {
    case OpenRefusal::kNone:
      break;
    case OpenRefusal::kNotRegular:
      return "Не является обычным файлом";
    case OpenRefusal::kLinkInOpenFolder:
      return "Символическая ссылка в папке, открытой для записи другим пользователям";
  }
  // kNone, and any value outside the enum, get the empty text.
  return "";
}

}  // namespace platform
