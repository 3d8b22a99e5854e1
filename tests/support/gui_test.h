#pragma once

#include "background_task.h"
#include "dialogs.h"

#include <QApplication>
#include <QString>
#include <QStringList>

namespace vk::test {

// Answers every message box at once and records what it said. Questions get `answer`.
class MessageRecorder {
public:
    explicit MessageRecorder(bool answer = true)
    {
        ui::setMessageHook([this, answer](ui::MessageKind, const QString&, const QString& text) {
            m_texts << text;
            return answer;
        });
    }
    ~MessageRecorder() { ui::setMessageHook({}); }
    const QStringList& texts() const { return m_texts; }
    QString last() const { return m_texts.isEmpty() ? QString() : m_texts.last(); }
    void clear() { m_texts.clear(); }

private:
    QStringList m_texts;
};

// Lets posted events (deferred deletes, layouts) run.
inline void settle()
{
    // The work a click started on a worker thread ends first, as if the user waited for it.
    ui::BackgroundTask::finishAll();
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace vk::test
