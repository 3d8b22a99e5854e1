#pragma once

#include "app_context.h"

#include <QWidget>

class QLineEdit;

namespace vk::app {

// Wipes the data entered, behind the administrator's password.
class InitialisationWindow : public QWidget {
    Q_OBJECT
public:
    explicit InitialisationWindow(ui::AppContext& context, QWidget* parent = nullptr);
    QLineEdit* passwordEdit() const { return m_password; }
    void confirm();

private:
    ui::AppContext& m_context;
    QLineEdit* m_password = nullptr;
};

} // namespace vk::app
