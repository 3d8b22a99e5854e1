#pragma once

// Small pieces the recap and generation windows share.

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace vk::filing::ui {

// The title line of a window, as the registers show theirs.
QLabel* bannerLabel(const QString& text, QWidget* parent);
// A value shown in bold navy (company code, exercise, "Oui"/"Non"), named for the tests.
QLabel* valueLabel(const QString& text, const QString& objectName, QWidget* parent);
// A command button named after its caption.
QPushButton* commandButton(QWidget* parent, const QString& caption, std::function<void()> action);
// Told when a window of the active company opens before a company was chosen.
QString noCompanyMessage();

} // namespace vk::filing::ui
