/*
 * Routes every message box of the UI through one show() function, which passes the request to a
 * replaceable hook when one is set and otherwise opens a Qt message box. inform, warn, showError,
 * ask and confirmDelete wrap it. saveRow and removeRow call post() or remove() on a Dataset and
 * turn its row-conflict errors into Yes/No questions. closeWindow and bringToFront act on a
 * widget's MDI frame when it has one. useFrench sets the default locale and installs Qt's French
 * translator.
 */
#include "dialogs.h"

#include "dataset.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTranslator>

namespace vk::ui {

namespace {

MessageHook& hook()
{
    // A function-local static, so the hook is created on first use and shared by every caller; it
    // starts empty, which means real message boxes.
    static MessageHook h;
    return h;
}

bool show(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
{
    // A set hook answers instead of the dialog; for kinds other than Question its result is
    // returned but the wrappers discard it.
    if (hook())
        return hook()(kind, title, text);
    const QString caption = title.isEmpty() ? QStringLiteral("Veskaro") : title;
    switch (kind) {
    case MessageKind::Information:
        QMessageBox::information(parent, caption, text);
        return true;
    case MessageKind::Warning:
        QMessageBox::warning(parent, caption, text);
        return true;
    case MessageKind::Error:
        QMessageBox::critical(parent, caption, text);
        return true;
    case MessageKind::Question:
        // No is the default button, and any answer other than Yes counts as false.
        return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No)
               == QMessageBox::Yes;
    }
    // Reached only for a value outside the enum.
    return false;
}

} // namespace

void setMessageHook(MessageHook h) { hook() = std::move(h); }

void inform(QWidget* parent, const QString& text, const QString& title)
{
    show(parent, MessageKind::Information, title, text);
}

void warn(QWidget* parent, const QString& text, const QString& title)
{
    show(parent, MessageKind::Warning, title, text);
}

void showError(QWidget* parent, const Error& error)
{
    show(parent, MessageKind::Error, QStringLiteral("Erreur"), error.message);
}

bool ask(QWidget* parent, const QString& text, const QString& title)
{
    return show(parent, MessageKind::Question, title, text);
}

bool closeWindow(QWidget* window)
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        // A window closed already (its deletion pending) is not asked again: a second close
        // would try to save a row that is no longer in edit and refuse, and with it the
        // window that closes it (a register closing its edit window, the program quitting).
        if (frame->isHidden() && frame->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
        // Closing the frame sends the close to the window inside it; false when that close was
        // refused, and the frame then stays.
        return frame->close();
    }
    return window->close();
}

void bringToFront(QWidget* window)
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        if (frame->isMinimized())
            frame->showNormal();
        // A frame not yet placed in an area has no area to activate it in.
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
        frame->raise();
    } else {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    }
}

bool confirmDelete(QWidget* parent, bool line)
{
    return ask(parent, line ? QStringLiteral("Voulez-vous supprimer la ligne en cours ?")
                            : QStringLiteral("Voulez-vous supprimer l'enregistrement en cours ?"));
}

bool saveRow(QWidget* parent, data::Dataset& dataset)
{
    // Loops only after the user chose to overwrite a changed row, so the post is tried again.
    for (;;) {
        Status s = dataset.post();
        if (s)
            return true;
        const Error e = s.error();
        // Saying No here falls through to the reload question below, because a Changed error is a
        // row conflict.
        if (e.rowConflict == Error::RowConflict::Changed
            && ask(parent, e.message + QStringLiteral("\n\nRemplacer la ligne enregistrée par "
                                                     "vos valeurs ? (Non : choisir de la "
                                                     "recharger ou de continuer la saisie)"),
                   QStringLiteral("Ligne modifiée sur un autre poste"))) {
            dataset.acceptStoredRow();  // the user has seen them: overwrite knowingly
            continue;
        }
        if (!e.isRowConflict()) {
            showError(parent, e);
            return false;
        }
        if (ask(parent, QStringLiteral("Recharger la ligne telle qu'elle est enregistrée "
                                       "maintenant ? Votre saisie sera perdue. (Non : continuer "
                                       "la saisie)"),
                QStringLiteral("Recharger la ligne"))) {
            // Whether the edit is over is judged by the dataset leaving edit mode, not by the
            // reload status: a failed reload that leaves the row in edit returns false.
            if (Status r = dataset.reloadCurrent(); !r)
                showError(parent, r.error());
            return !dataset.isEditing();
        }
        // Declining the reload keeps the row in edit so the user can go on typing.
        return false;
    }
}

bool removeRow(QWidget* parent, data::Dataset& dataset)
{
    Status s = dataset.remove();
    if (s)
        return true;
    Error e = s.error();
    // Unlike saveRow, the delete is retried only once; if that retry fails, its error goes through
    // the checks below.
    if (e.rowConflict == Error::RowConflict::Changed
        && ask(parent, e.message + QStringLiteral("\n\nSupprimer quand même la ligne telle "
                                                 "qu'elle est enregistrée maintenant ?"),
               QStringLiteral("Ligne modifiée sur un autre poste"))) {
        dataset.acceptStoredRow();
        s = dataset.remove();
        if (s)
            return true;
        e = s.error();
    }
    if (!e.isRowConflict()) {
        showError(parent, e);
        return false;
    }
    // A vanished row gets a warning first; a changed row the user declined to delete is reloaded
    // without one.
    if (e.rowConflict == Error::RowConflict::Vanished)
        warn(parent, e.message);
    // Either way the list shows the row as stored now.
    if (Status r = dataset.reloadCurrent(); !r)
        showError(parent, r.error());
    return false;
}

bool useFrench()
{
    // Sets French with Tunisia as the country for the default QLocale, which Qt uses for the
    // formats it shows.
    const QLocale french(QLocale::French, QLocale::Tunisia);
    QLocale::setDefault(french);
    // Parented to the application object, so an installed translator lives as long as the
    // application.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Tried in order; the first directory that holds the qtbase French file wins.
    const QStringList places = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                QCoreApplication::applicationDirPath()
                                    + QStringLiteral("/../share/qt6/translations"),
                                QStringLiteral("/usr/share/qt6/translations")};
    for (const QString& dir : places)
        if (translator->load(french, QStringLiteral("qtbase"), QStringLiteral("_"), dir))
            return QCoreApplication::installTranslator(translator);
    // No directory held the file, so the translator is discarded and the texts stay English.
    delete translator;
    return false;
}

} // namespace vk::ui
