#pragma once

#include "result.h"
#include "settings.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vk::app {

// Shown when no configuration file exists: where the data is to live. The choice is checked
// (the database created, or attached once) before the user's configuration file is written.
class FirstStartDialog : public QDialog {
    Q_OBJECT
public:
    explicit FirstStartDialog(const Settings& searched, QWidget* parent = nullptr);

    // The settings written, once accepted.
    const Settings& settings() const { return m_settings; }

    QRadioButton* createChoice() const { return m_create; }
    QCheckBox* demoChoice() const { return m_demo; }
    QRadioButton* openChoice() const { return m_open; }
    QLineEdit* openPath() const { return m_openPath; }
    QRadioButton* serverChoice() const { return m_server; }
    QLineEdit* serverPath() const { return m_serverPath; }

    // Carries out the choice and writes the configuration; errors are French messages.
    Status apply();

    void accept() override;

private:
    void chooseFile();
    void updateEnabled();
    // Rep of the chosen database, checked.
    Result<QString> prepareDatabase();

    Settings m_settings;
    QRadioButton* m_create;
    QCheckBox* m_demo;
    QRadioButton* m_open;
    QLineEdit* m_openPath;
    QRadioButton* m_server;
    QLineEdit* m_serverPath;
};

// The configuration the program starts with (see Settings::find), "--ini FILE" read from the
// arguments. With none at all the first-start dialog asks; nothing when the user quits it.
std::optional<Settings> startupSettings(const QStringList& arguments);

} // namespace vk::app
