#include "edit_window.h"

#include "dialogs.h"
#include "formats.h"
#include "register_window.h"
#include "value_text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vk::ui {

using data::FieldKind;

namespace {

constexpr int kFieldsPerColumn = 14;

QString key(const QString& column) { return column.toUpper(); }

// "RETENUESURTVA#2" is the second box of RETENUESURTVA.
QString dataColumnOf(const QString& field) { return field.section(u'#', 0, 0); }

// The form's body scrolls on a small screen while the buttons below it stay in view. Its
// size hint is the whole body's, so that a window with room shows everything at once.
class FormBody : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return widget()->sizeHint()
               + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
    }
};

} // namespace

EditWindow::EditWindow(AppContext& context, data::Dataset& dataset,
                       const data::TableDescriptor& descriptor, RegisterRules* rules,
                       QWidget* parent)
    : QWidget(parent), m_context(context), m_dataset(dataset), m_descriptor(descriptor),
      m_rules(rules)
{
    setObjectName(descriptor.editObjectName);
    setWindowTitle(descriptor.editCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    loadAll();
    // Values that rules derive while a box is written (amounts that follow a rate) show at
    // once; the box being written is reloaded by commit() itself.
    connect(&m_dataset, &data::Dataset::valueChanged, this, [this](const QString& column) {
        const QString changed = key(column);
        for (const auto& [name, binding] : m_bindings)
            if (binding.dataColumn == changed && name != m_committing)
                load(name);
    });
}

EditWindow::~EditWindow() = default;

void EditWindow::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new FormBody(this);
    scroll->setObjectName(QStringLiteral("corps"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    m_header = new QVBoxLayout;
    layout->addLayout(m_header);

    // Fields without a group fill columns side by side; each group is a box below.
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);
    QFormLayout* mainForm = nullptr;
    int inColumn = 0;
    std::map<QString, QFormLayout*> groups;
    auto* groupsRow = new QHBoxLayout;
    m_groupsRow = groupsRow;
    for (const data::FormField& field : m_descriptor.form) {
        QFormLayout* form = nullptr;
        if (field.group.isEmpty()) {
            if (!mainForm || inColumn == kFieldsPerColumn) {
                mainForm = new QFormLayout;
                columns->addLayout(mainForm);
                inColumn = 0;
            }
            form = mainForm;
            ++inColumn;
        } else {
            auto it = groups.find(field.group);
            if (it == groups.end()) {
                auto* box = new QGroupBox(field.group, this);
                m_groups[field.group] = box;
                it = groups.emplace(field.group, new QFormLayout(box)).first;
                groupsRow->addWidget(box);
            }
            form = it->second;
        }
        QWidget* widget = createWidget(field);
        QWidget* cell = widget;
        if (!field.picker.isEmpty()) {
            cell = new QWidget(this);
            auto* row = new QHBoxLayout(cell);
            m_bindings[key(field.column)].row = row;
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(widget, 1);
            auto* button = new QToolButton(cell);
            button->setText(QStringLiteral("..."));
            button->setObjectName(QStringLiteral("pick_") + field.column);
            button->setToolTip(QStringLiteral("Choisir dans la liste (F4)"));
            button->setFocusPolicy(Qt::TabFocus);  // Tab reaches it, Space opens the list
            m_bindings[key(field.column)].pickButton = button;
            row->addWidget(button);
            const QString column = field.column;
            connect(button, &QToolButton::clicked, this, [this, column] {
                commitFocusedField();
                if (m_rules)
                    m_rules->pick(*this, column);
            });
        }
        QString label = field.label;
        label.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        label.replace(u'&', QStringLiteral("&&"));  // "Nom & Prénom" is text, not a shortcut
        form->addRow(label, cell);
    }
    layout->addLayout(groupsRow);
    // Grids a window adds below the fields take the spare height; without them the spacer
    // keeps the fields at the top.
    m_detail = new QVBoxLayout;
    layout->addLayout(m_detail, 1);
    layout->addStretch(0);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    m_buttons = buttons;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Annuler"), this);
    auto* closeButton = new QPushButton(QStringLiteral("&fermer"), this);
    m_cancelButton = cancel;
    m_closeButton = closeButton;
    for (QPushButton* b : {ok, cancel, closeButton}) {
        b->setObjectName(b->text().remove(u'&'));
        b->setFocusPolicy(Qt::NoFocus);  // clicking must not run a field's "left" rules twice
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(ok, &QPushButton::clicked, this, [this] {
        m_accepted = true;
        closeWindow(this);
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_accepted = false;
        closeWindow(this);
    });
    connect(closeButton, &QPushButton::clicked, this, [this] { closeWindow(this); });
    outer->addLayout(buttons);

    // Tab goes from a field to its "..." button, then to the next field.
    QWidget* previous = nullptr;
    for (QWidget* w : m_order) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
        if (const Binding* b = bindingOf(w); b && b->pickButton) {
            setTabOrder(w, b->pickButton);
            previous = b->pickButton;
        }
    }
}

QWidget* EditWindow::createWidget(const data::FormField& field)
{
    QWidget* widget = nullptr;
    switch (field.kind) {
    case FieldKind::Choice: {
        auto* combo = new QComboBox(this);
        for (const data::Choice& c : field.choices)
            combo->addItem(c.label, c.value);
        // Long items must not widen the form: the box keeps a usual width, its list opens
        // wide enough to read them.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(20);
        combo->view()->setMinimumWidth(std::min(combo->view()->sizeHintForColumn(0) + 24, 1000));
        connect(combo, &QComboBox::activated, this, [this, column = field.column] {
            if (commit(key(column)))
                fieldLeft(column);
        });
        widget = combo;
        break;
    }
    case FieldKind::Flag: {
        auto* box = new QCheckBox(this);
        connect(box, &QCheckBox::clicked, this, [this, column = field.column] {
            if (commit(key(column)))
                fieldLeft(column);
        });
        widget = box;
        break;
    }
    case FieldKind::Memo:
        widget = new QPlainTextEdit(this);
        break;
    default: {
        auto* edit = new QLineEdit(this);
        if (isNumericKind(field.kind))
            edit->setAlignment(Qt::AlignRight);
        if (field.kind == FieldKind::Date)
            edit->setPlaceholderText(QStringLiteral("JJ/MM/AAAA"));
        widget = edit;
        break;
    }
    }
    widget->setObjectName(field.column);
    widget->installEventFilter(this);
    if (!field.tabStop)
        widget->setFocusPolicy(Qt::ClickFocus);
    else
        m_order.push_back(widget);
    Binding b;
    b.field = &field;
    b.dataColumn = key(dataColumnOf(field.column));
    b.widget = widget;
    m_bindings[key(field.column)] = b;
    if (field.readOnly)
        setFieldReadOnly(field.column, true);
    return widget;
}

QGroupBox* EditWindow::takeGroupBox(const QString& group)
{
    auto it = m_groups.find(group);
    if (it == m_groups.end())
        return nullptr;
    QGroupBox* box = it->second;
    m_groupsRow->removeWidget(box);
    m_groups.erase(it);
    return box;
}

void EditWindow::setDoubleClickAction(const QString& column, std::function<void()> action)
{
    m_doubleClickActions[key(column)] = std::move(action);
}

QPushButton* EditWindow::button(const QString& name) const
{
    for (int i = 0; i < m_buttons->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(m_buttons->itemAt(i)->widget()))
            if (b->objectName() == name)
                return b;
    return nullptr;
}

QPushButton* EditWindow::addButton(const QString& caption, std::function<void()> action)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(caption);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, action] {
        commitFocusedField();  // the button works on what was typed
        action();
    });
    m_buttons->insertWidget(m_buttons->count() - 3, b);  // before the three standard buttons
    return b;
}

QWidget* EditWindow::field(const QString& column) const
{
    auto it = m_bindings.find(key(column));
    return it == m_bindings.end() ? nullptr : it->second.widget;
}

QHBoxLayout* EditWindow::fieldRow(const QString& column) const
{
    auto it = m_bindings.find(key(column));
    return it == m_bindings.end() ? nullptr : it->second.row;
}

const EditWindow::Binding* EditWindow::bindingOf(const QObject* widget) const
{
    for (const auto& [column, b] : m_bindings)
        if (b.widget == widget)
            return &b;
    return nullptr;
}

void EditWindow::setFieldReadOnly(const QString& column, bool readOnly)
{
    auto it = m_bindings.find(key(column));
    if (it == m_bindings.end())
        return;
    it->second.readOnly = readOnly;
    QWidget* w = it->second.widget;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setReadOnly(readOnly);
        edit->setStyleSheet(readOnly ? QStringLiteral("background: #eeeeee;") : QString());
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        text->setReadOnly(readOnly);
    } else {
        w->setEnabled(!readOnly);
    }
    if (it->second.field->tabStop)
        w->setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
}

bool EditWindow::isFieldReadOnly(const QString& column) const
{
    auto it = m_bindings.find(key(column));
    return it != m_bindings.end() && it->second.readOnly;
}

void EditWindow::loadAll()
{
    for (const auto& [column, binding] : m_bindings)
        load(column);
}

void EditWindow::load(const QString& column)
{
    auto it = m_bindings.find(column);
    if (it == m_bindings.end())
        return;
    const data::FormField& f = *it->second.field;
    const QVariant v = m_dataset.value(it->second.dataColumn);
    QWidget* w = it->second.widget;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(displayText(v, f.kind));
        edit->setCursorPosition(0);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // Stored values may be right-aligned (" 1") or filled with blanks.
        int index = combo->findData(v.toString());
        if (index < 0)
            index = combo->findData(v.toString().trimmed());
        combo->setCurrentIndex(index);
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
        box->setChecked(v.toString() == QLatin1String("O"));
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        text->setPlainText(v.toString());
    }
}

Status EditWindow::setValue(const QString& column, const QVariant& value)
{
    return m_dataset.setValue(column, value);  // the widget follows through valueChanged
}

bool EditWindow::commit(const QString& column)
{
    auto it = m_bindings.find(column);
    if (it == m_bindings.end() || !m_dataset.isEditing())
        return false;
    const data::FormField& f = *it->second.field;
    QWidget* w = it->second.widget;
    QVariant value;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (edit->isReadOnly())
            return false;
        // A number or date left as shown keeps its stored value: the display rounds (amounts
        // to millimes, rates to two decimals) and must not be written back rounded.
        if (f.kind != FieldKind::Text && f.kind != FieldKind::Memo
            && edit->text() == displayText(m_dataset.value(f.column), f.kind))
            return true;
        std::optional<QVariant> typed = parseTyped(edit->text(), f.kind);
        if (!typed) {
            warn(this, f.kind == FieldKind::Date
                           ? QStringLiteral("« %1 » n'est pas une date valide (JJ/MM/AAAA).")
                                 .arg(edit->text())
                           : QStringLiteral("« %1 » n'est pas un nombre valide.").arg(edit->text()));
            // The typed text and the focus stay in the refused box (focus may already have
            // moved on: keys typed next must not land in the following box).
            QTimer::singleShot(0, edit, [edit] {
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
            });
            return false;
        }
        value = *typed;
        if (f.rightFillWidth > 0 && !value.isNull())
            value = rightFill(value.toString(), f.rightFillWidth);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        value = combo->currentIndex() < 0 ? m_dataset.value(it->second.dataColumn)
                                          : combo->currentData();
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
        value = box->isChecked() ? QStringLiteral("O") : QStringLiteral("N");
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        value = text->toPlainText();
    }
    m_committing = column;
    Status s = m_dataset.setValue(it->second.dataColumn, value);
    m_committing.clear();
    if (!s) {
        showError(this, s.error());
        return false;
    }
    // Shows the value as stored (formatted, right-filled) in every box of the column.
    for (const auto& [name, binding] : m_bindings)
        if (binding.dataColumn == it->second.dataColumn)
            load(name);
    return true;
}

void EditWindow::fieldLeft(const QString& column)
{
    if (m_rules)
        m_rules->fieldLeft(*this, column);
}

bool EditWindow::commitFocusedField()
{
    QWidget* focused = focusWidget();
    const Binding* b = focused ? bindingOf(focused) : nullptr;
    if (!b || qobject_cast<QComboBox*>(b->widget) || qobject_cast<QCheckBox*>(b->widget))
        return true;
    const QString column = b->field->column;
    if (!commit(key(column)))
        return false;
    fieldLeft(column);
    return true;
}

void EditWindow::focusFirstField()
{
    // As entered by the keyboard: the box selects what it shows, so that typing replaces it.
    if (QWidget* first = field(m_firstFocus); first && first->focusPolicy() != Qt::NoFocus) {
        first->setFocus(Qt::TabFocusReason);
        return;
    }
    for (QWidget* w : m_order)
        if (w->focusPolicy() & Qt::TabFocus) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

void EditWindow::moveFocus(QWidget* from, int step)
{
    auto it = std::find(m_order.begin(), m_order.end(), from);
    if (it == m_order.end())
        return;
    int i = int(it - m_order.begin());
    for (int n = 0; n < int(m_order.size()); ++n) {
        i = (i + step + int(m_order.size())) % int(m_order.size());
        QWidget* w = m_order[size_t(i)];
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            w->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool EditWindow::eventFilter(QObject* watched, QEvent* event)
{
    const Binding* b = bindingOf(watched);
    if (!b)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick && !b->readOnly) {
        // A double click runs the field's own action, or opens its picker as its button does.
        const QString column = b->field->column;
        auto action = m_doubleClickActions.find(key(column));
        const bool picks = !b->field->picker.isEmpty() && m_rules;
        if (action != m_doubleClickActions.end() || picks) {
            commitFocusedField();
            if (action != m_doubleClickActions.end())
                action->second();
            else
                m_rules->pick(*this, column);
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn) {
        // A box entered by the keyboard selects what it shows, so that typing replaces it
        // (after the previous box's rules have rewritten it).
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (auto* edit = qobject_cast<QLineEdit*>(b->widget);
            edit && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                     || reason == Qt::ShortcutFocusReason))
            QTimer::singleShot(0, edit, [edit] {
                if (edit->hasFocus())
                    edit->selectAll();
            });
    }
    if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(b->widget)) {
        auto* focus = static_cast<QFocusEvent*>(event);
        if (focus->reason() != Qt::PopupFocusReason && focus->reason() != Qt::ActiveWindowFocusReason)
            if (commit(key(b->field->column)))
                fieldLeft(b->field->column);
    } else if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool lineEdit = qobject_cast<QLineEdit*>(b->widget) != nullptr;
        if (k->key() == Qt::Key_F10) {
            commitFocusedField();
            m_accepted = true;
            if (m_closeOnF10)
                closeWindow(this);
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            moveFocus(b->widget, +1);  // leaving the field commits it
            return true;
        }
        const bool pickKey = k->key() == Qt::Key_F4
                             || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier));
        if (pickKey && b->pickButton && b->pickButton->isEnabled()) {
            b->pickButton->click();
            return true;
        }
        if (k->key() == Qt::Key_Up && (lineEdit || qobject_cast<QCheckBox*>(b->widget))) {
            moveFocus(b->widget, -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EditWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys the focused widget leaves alone (fields, "..." buttons, a grid not being typed in).
    if (event->key() == Qt::Key_Escape) {
        // Escape does what the window's own way out does: Annuler, or Fermer when the window
        // has no Annuler (a form that keeps what was typed).
        for (QPushButton* b : {m_cancelButton, m_closeButton})
            if (!b->isHidden()) {
                b->click();
                return;
            }
    } else if (event->key() == Qt::Key_F10) {
        commitFocusedField();
        m_accepted = true;
        if (m_closeOnF10)
            closeWindow(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool EditWindow::saveAndKeepEditing()
{
    if (m_dataset.isEditing()) {
        bool dropped = false;
        const QMetaObject::Connection watch = connect(
            &m_dataset, &data::Dataset::rowRemoved, this, [&dropped] { dropped = true; });
        const bool saved = saveRow(this, m_dataset);
        disconnect(watch);
        if (!saved)
            return false;
        if (dropped) {
            m_accepted = false;  // nothing left here to save
            closeWindow(this);
            return false;
        }
    }
    if (Status s = m_dataset.edit(); !s) {
        showError(this, s.error());
        return false;
    }
    loadAll();  // a reload brought the stored values
    return true;
}

void EditWindow::closeEvent(QCloseEvent* event)
{
    if (m_accepted) {
        if (!commitFocusedField()) {
            event->ignore();
            return;
        }
        if (!saveRow(this, m_dataset)) {
            event->ignore();  // the row stays in edit so that nothing typed is lost
            return;
        }
    } else {
        m_dataset.cancel();
    }
    QWidget::closeEvent(event);
}

} // namespace vk::ui
