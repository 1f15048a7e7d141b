#include "ui/qt/spin_edit.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The value of a text of decimal digits alone, saturated at the int range;
// nullopt for any other text.
std::optional<int> DigitsValue(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  int64_t value = 0;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = std::min<int64_t>(value * 10 + (c.unicode() - u'0'), std::numeric_limits<int>::max());
  }
  return static_cast<int>(value);
}

}  // namespace

QValidator::State TSpinEdit::validate(QString& input, int& pos) const {
  if (DigitsValue(input)) return QValidator::Acceptable;
  return QSpinBox::validate(input, pos);
}

int TSpinEdit::valueFromText(const QString& text) const {
  if (const auto value = DigitsValue(text)) return std::clamp(*value, minimum(), maximum());
  return QSpinBox::valueFromText(text);
}

void TSpinEdit::fixup(QString& input) const {
  if (DigitsValue(input)) {
    input = textFromValue(valueFromText(input));
    return;
  }
  QSpinBox::fixup(input);
}
