/*
 * Changes only the numeric category, leaving other locale categories as they are.
 */
#include "platform/decimal_point.h"

#include <clocale>

namespace platform {

void UseFullStopDecimalPoint() {
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace platform
