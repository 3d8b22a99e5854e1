/*
 * Attaches the shared context to its database and upgrades the schema, keeping the last failure
 * message for later display. It replaces the active company and announces it. Windows go to the
 * host set by setWindowHost when there is one.
 */
#include "app_context.h"

#include "schema.h"

#include <QWidget>

namespace vk::ui {

QString ActiveCompany::label() const
{
    return raisonSociale.trimmed() + QStringLiteral("   ") + code + QStringLiteral("  Exercice: ")
           + exercise;
}

AppContext::AppContext(Settings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings))
{
}

Status AppContext::connect()
{
    auto db = db::Database::attach(m_settings.databasePath());
    if (!db) {
        const Error e = m_settings.connectionFailure(db.error());
        m_connectionError = e.message;
        return e;
    }
    // A database made by an earlier version gets what this one adds before any window uses it.
    if (Status s = schema::upgrade(*db); !s) {
        m_connectionError = s.error().message;
        return s.error();
    }
    // The attachment is kept only once the upgrade succeeded; on either failure m_db stays as it
    // was and isConnected() keeps its previous answer.
    m_db = std::move(db.value());
    m_connectionError.clear();
    return {};
}

void AppContext::setActiveCompany(const ActiveCompany& company)
{
    m_company = company;
    emit activeCompanyChanged();
}

void AppContext::showWindow(QWidget* window, bool maximized)
{
    // Without a host, the window is shown as a top-level window of its own.
    if (m_host)
        m_host(window, maximized);
    else if (maximized)
        window->showMaximized();
    else
        window->show();
}

} // namespace vk::ui
