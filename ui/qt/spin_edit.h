#pragma once
// The window's spin edit: a whole number within its range. A number typed
// outside the range is stored as the nearer bound (300 as 255), where
// QSpinBox would refuse the digit that leaves the range and keep 30.

#include <QSpinBox>

class TSpinEdit : public QSpinBox {
  Q_OBJECT

 public:
  using QSpinBox::QSpinBox;

 protected:
  // Any run of decimal digits is acceptable; other text as QSpinBox has it.
  QValidator::State validate(QString& input, int& pos) const override;
  // Digits give their value brought within the range.
  int valueFromText(const QString& text) const override;
  void fixup(QString& input) const override;
};
