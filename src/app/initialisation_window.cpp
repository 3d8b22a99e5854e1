/*
 * Wipes the data entered in the database behind the administrator password. Both OK and Return in
 * the password field go to confirm. confirm compares the text, runs the INITIALISATION procedure,
 * and records one history entry inside a history::BatchMark. Only on success does it report and
 * close the window; a wrong password or a failure leaves the window open.
 */
#include "initialisation_window.h"

#include "company_windows.h"
#include "dialogs.h"
#include "history.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk::app {

InitialisationWindow::InitialisationWindow(ui::AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("TFrminitialisation"));
    setWindowTitle(QStringLiteral("Initialisation"));
    // Deleted when closed, so the password typed is not kept in a hidden window.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* warning = new QLabel(QStringLiteral("Cette Procedure efface toutes les données saisie, \n"
                                              "les données ne seront plus récupérables."),
                               this);
    warning->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    layout->addWidget(warning);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Mot de Passe"), this));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    row->addWidget(m_password, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &InitialisationWindow::confirm);
    // Cancel closes without touching the database.
    connect(cancel, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });
    // Return in the field confirms like OK, with the same password check.
    connect(m_password, &QLineEdit::returnPressed, this, &InitialisationWindow::confirm);
}

void InitialisationWindow::confirm()
{
    // Compared as typed: letter case and spaces count.
    if (m_password->text() != QLatin1String(kAdminPassword)) {
        // The window stays open with the text as typed, so the user can correct it.
        ui::warn(this, QStringLiteral("Mot de Passe Incorrect"));
        return;
    }
    // No commit of its own: the next commit of the shared transaction makes it durable.
    // The history stays, with one entry for the whole initialisation.
    const db::Database& db = m_context.db();
    // The steps run inside an immediately called lambda so that VK_TRY can return its error from
    // there. The BatchMark is then destroyed before any message box appears.
    Status s = [&]() -> Status {
        // Lives until the lambda returns, spanning both the procedure and the history entry that
        // follows it.
        history::BatchMark batch(db);
        VK_TRY(db.execute(QStringLiteral("EXECUTE PROCEDURE INITIALISATION")));
        // Reached only if the procedure succeeded, so a failed wipe leaves no history entry.
        return history::recordBatch(db, {QStringLiteral("INITIALISATION"), {}, {},
                                         QStringLiteral("Initialisation de la base")});
    }();
    if (!s) {
        ui::showError(this, s.error());
        return;
    }
    ui::inform(this, QStringLiteral("Initialisation efféctuée"));
    // Closed only after success; on error the window stays for another try.
    ui::closeWindow(this);
}

} // namespace vk::app
