/*
 * Collects, as TTextExtent records, how large each shown text is and how much room its widget
 * gives it, for a window and each widget visible in it. MeasureTexts walks the window and its
 * children, and Measure picks a measurer by widget kind. Each measurer skips empty texts, fills
 * sizes through Extent and, where it applies, the style's chrome around the text. Records name
 * their widget by object name or by class and parent chain, with a suffix for header sections and
 * table cells.
 */
#include "ui/qt/text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <algorithm>
#include <climits>

namespace {

// The object's name, else its class and its parent's name.
std::string Name(const QObject& object) {
  // Climbs the parents until one has a name; for example, an unnamed QLabel inside the dialog
  // named Monitor gives "QLabel in Monitor".
  if (!object.objectName().isEmpty()) return object.objectName().toStdString();
  std::string name = object.metaObject()->className();
  if (const QObject* parent = object.parent()) name += " in " + Name(*parent);
  return name;
}

// What shows of text with '&' marking a shortcut.
QString Shown(const QString& text) {
  QString shown = text;
  // Removes each '&' not followed by another '&': "&Save" gives "Save", and "A&&B" gives "A&B", as
  // only the second '&' of the pair goes.
  return shown.remove(QRegularExpression("&(?!&)"));
}

TTextExtent Extent(const QObject& object, const QString& text, QSize text_size, QSize room) {
  TTextExtent e;
  e.name = Name(object);
  e.text = text.toStdString();
  e.text_width = text_size.width();
  e.text_height = text_size.height();
  e.width = room.width();
  e.height = room.height();
  return e;
}

void MeasureLabel(const QLabel& label, std::vector<TTextExtent>& out) {
  const QString text = label.text();
  if (text.isEmpty()) return;
  const int margin = label.margin();
  // The room is the contents rectangle less the label's margin on every side.
  const QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
  const QFontMetrics metrics(label.font());
  // A wrapping label breaks its text at its own width; a word longer still sticks out.
  const QSize size =
      label.wordWrap()
          ? metrics.boundingRect(QRect(0, 0, room.width(), INT_MAX / 2), Qt::TextWordWrap, text)
                .size()
          : metrics.size(0, text);
  out.push_back(Extent(label, text, size, room.size()));
}

QStyleOptionButton ButtonOption(const QAbstractButton& button, const QString& text) {
  QStyleOptionButton option;
  // initFrom copies the widget's state, rect, palette and font into the option.
  option.initFrom(&button);
  option.text = text;
  // Default and auto-default push buttons can get a wider frame from the style, so these features
  // change the chrome measured.
  if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
    if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
  }
  return option;
}

void MeasureButton(const QAbstractButton& button, std::vector<TTextExtent>& out) {
  const QString text = button.text();
  if (text.isEmpty()) return;
  // Measured with mnemonics shown, so the '&' markers take no width; the recorded text is likewise
  // stripped by Shown.
  const QSize size = QFontMetrics(button.font()).size(Qt::TextShowMnemonic, text);
  QStyle& style = *button.style();
  TTextExtent e = Extent(button, Shown(text), size, button.size());
  if (qobject_cast<const QPushButton*>(&button)) {
    // The frame and margins the style puts round a text; asked with none, as
    // the style would otherwise round a short caption up to its least width.
    QStyleOptionButton option = ButtonOption(button, {});
    const QSize chrome = style.sizeFromContents(QStyle::CT_PushButton, &option, {0, 0}, &button);
    // The contents rectangle is taken within the button's actual rect, so its height difference is
    // the real vertical chrome.
    option.rect = button.rect();
    e.chrome_width = chrome.width();
    e.chrome_height =
        button.height() -
        style.subElementRect(QStyle::SE_PushButtonContents, &option, &button).height();
  } else {
    // The box (or the circle) and its gap to the text.
    const QStyleOptionButton option = ButtonOption(button, text);
    const bool radio = qobject_cast<const QRadioButton*>(&button) != nullptr;
    // Size for the text minus the text's width leaves the indicator and its gap.
    e.chrome_width = style
                         .sizeFromContents(radio ? QStyle::CT_RadioButton : QStyle::CT_CheckBox,
                                           &option, size, &button)
                         .width() -
                     size.width();
  }
  out.push_back(e);
}

void MeasureGroupBox(const QGroupBox& box, std::vector<TTextExtent>& out) {
  const QString text = box.title();
  if (text.isEmpty()) return;
  QStyleOptionGroupBox option;
  option.initFrom(&box);
  option.text = text;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (box.isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
  const QRect label =
      box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
  const QSize size = QFontMetrics(box.font()).size(Qt::TextShowMnemonic, text);
  TTextExtent e = Extent(box, Shown(text), size, box.size());
  // The title's indent on either side.
  e.chrome_width = 2 * std::max(label.left(), 0);
  out.push_back(e);
}

void MeasureHeader(const QHeaderView& header, std::vector<TTextExtent>& out) {
  const QAbstractItemModel* model = header.model();
  if (!model) return;
  const bool horizontal = header.orientation() == Qt::Horizontal;
  const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  const QFontMetrics metrics(header.font());
  // The header's visible length along its orientation.
  const int extent = horizontal ? header.viewport()->width() : header.viewport()->height();
  for (int section = 0; section < header.count(); ++section) {
    if (header.isSectionHidden(section)) continue;
    const QString text = model->headerData(section, header.orientation()).toString();
    if (text.isEmpty()) continue;
    // What shows of the section: one past the visible end scrolls, it is not cut.
    const int start = header.sectionViewportPosition(section);
    if (start >= extent) continue;
    // For example, with a visible extent of 400, a section starting at 350 with size 100 shows 50,
    // and one starting at -20 with size 100 shows 80.
    const int shown = std::min(start + header.sectionSize(section), extent) - std::max(start, 0);
    const QSize room = horizontal ? QSize(shown, header.height()) : QSize(header.width(), shown);
    TTextExtent e = Extent(header, text, metrics.size(0, text), room);
    e.name += horizontal ? " (columns)" : " (rows)";
    // A margin on each side, plus the sort mark for the one section that shows it.
    e.chrome_width = 2 * margin;
    if (header.isSortIndicatorShown() && header.sortIndicatorSection() == section)
      e.chrome_width += header.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &header);
    out.push_back(e);
  }
}

void MeasureCells(const QTableWidget& table, std::vector<TTextExtent>& out) {
  // An item view's text keeps the focus frame's margin and a pixel on each side.
  const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
  for (int row = 0; row < table.rowCount(); ++row)
    for (int column = 0; column < table.columnCount(); ++column) {
      const QTableWidgetItem* item = table.item(row, column);
      // Missing items, empty texts and hidden columns are skipped.
      if (!item || item->text().isEmpty() || table.isColumnHidden(column)) continue;
      const QFontMetrics metrics(item->font());
      TTextExtent e = Extent(table, item->text(), metrics.size(0, item->text()),
                             {table.columnWidth(column), table.rowHeight(row)});
      // For example, "StatsGrid (1, 4)".
      e.name += " (" + std::to_string(row) + ", " + std::to_string(column) + ")";
      e.chrome_width = 2 * margin;
      out.push_back(e);
    }
}

void MeasureMenuBar(const QMenuBar& bar, std::vector<TTextExtent>& out) {
  const QFontMetrics metrics(bar.font());
  for (QAction* action : bar.actions()) {
    if (!action->isVisible() || action->text().isEmpty()) continue;
    // A title the bar has no room for goes behind its extension: no room at all.
    const QRect place = bar.actionGeometry(action).intersected(bar.rect());
    const QString text = Shown(action->text());
    out.push_back(Extent(bar, text, metrics.size(0, text), place.size()));
  }
}

void Measure(const QWidget& widget, std::vector<TTextExtent>& out) {
  // The first matching kind wins: QAbstractButton covers push, check and radio buttons, and any
  // widget of another kind adds nothing.
  if (const auto* label = qobject_cast<const QLabel*>(&widget))
    MeasureLabel(*label, out);
  else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
    MeasureButton(*button, out);
  else if (const auto* box = qobject_cast<const QGroupBox*>(&widget))
    MeasureGroupBox(*box, out);
  else if (const auto* header = qobject_cast<const QHeaderView*>(&widget))
    MeasureHeader(*header, out);
  else if (const auto* table = qobject_cast<const QTableWidget*>(&widget))
    MeasureCells(*table, out);
  else if (const auto* bar = qobject_cast<const QMenuBar*>(&widget))
    MeasureMenuBar(*bar, out);
}

}  // namespace

std::vector<TTextExtent> MeasureTexts(const QWidget& window) {
  std::vector<TTextExtent> out;
  Measure(window, out);
  // findChildren searches all descendants; isVisibleTo counts those that would show with the
  // window, even before the window itself is shown.
  for (const QWidget* widget : window.findChildren<QWidget*>())
    if (widget->isVisibleTo(&window)) Measure(*widget, out);
  return out;
}
