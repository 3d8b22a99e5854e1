/*
 * Builds the small widgets the filing windows share: a centred, bold, enlarged navy banner, a bold
 * navy value label carrying the object name the tests look up, and a button that runs an action
 * when clicked, plus the text shown when no company is chosen. Each widget is created with the
 * given parent, which owns it.
 */
#include "filing_ui_support.h"

#include <QLabel>
#include <QPushButton>

namespace vk::filing::ui {

QLabel* bannerLabel(const QString& text, QWidget* parent)
{
    auto* banner = new QLabel(text, parent);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setAlignment(Qt::AlignCenter);
    QFont big = banner->font();
    big.setBold(true);
    // The banner's font is 1.2 times the inherited point size, so 10 pt becomes 12 pt.
    big.setPointSizeF(big.pointSizeF() * 1.2);
    banner->setFont(big);
    banner->setStyleSheet(QStringLiteral("color: #000080; padding: 6px;"));
    return banner;
}

QLabel* valueLabel(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setStyleSheet(QStringLiteral("color: #000080;"));
    return label;
}

QPushButton* commandButton(QWidget* parent, const QString& caption, std::function<void()> action)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(caption);
    // Keeps the button from becoming the default button when it takes focus.
    button->setAutoDefault(false);
    // The parent is the connection's context object, so the action stops being called once the
    // parent is destroyed.
    QObject::connect(button, &QPushButton::clicked, parent, std::move(action));
    return button;
}

QString noCompanyMessage()
{
    return QStringLiteral("Choisissez d'abord la société dans la liste des sociétés.");
}

} // namespace vk::filing::ui
