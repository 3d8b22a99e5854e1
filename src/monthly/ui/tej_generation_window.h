#pragma once

#include "app_context.h"
#include "background_task.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace vk::monthly {

// TFrmgenerationmensuelle: writes the TEJ XML file of one declaration into the chosen
// directory, with the same writer as `veskaro-cli tej-xml`. What the platform would refuse is
// reported before anything is written, naming the certificate line and the field.
class TejGenerationWindow : public QWidget {
    Q_OBJECT
public:
    TejGenerationWindow(ui::AppContext& context, int declaration, QWidget* parent = nullptr);

    QLineEdit* directoryEdit() const { return m_directory; }
    // "OK Générer": writes the file on a worker thread, a progress dialog over the window
    // ("Annuler" leaves the earlier file); the window closes once it is written.
    QPointer<ui::BackgroundTask> start();
    // The same, waiting for the end: true when the file was written.
    bool generate();

private:
    ui::AppContext& m_context;
    int m_declaration;
    QLineEdit* m_directory = nullptr;
    QPointer<ui::BackgroundTask> m_task;
    bool m_written = false;
};

} // namespace vk::monthly
