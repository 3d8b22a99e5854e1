#pragma once

#include "database.h"
#include "recap.h"
#include "result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace vk::filing::ui {

// The hand corrections ("Changement Montant") typed in the recap windows of the program, per
// company and exercise. They live as long as a recap window of that company and exercise is
// open: a recap window that opens computes the recap afresh and starts an empty record, the
// last one that closes forgets it. The generation files them (GenerationRequest::corrections).
class RecapCorrections : public QObject {
    Q_OBJECT
public:
    static RecapCorrections& instance();

    // A recap window opened on a freshly computed recap: earlier corrections are gone.
    void recapWindowOpened(const QString& company, const QString& exercise);
    void recapWindowClosed(const QString& company, const QString& exercise);
    // A correction made in a recap window; a later one of the same line replaces it.
    void record(const QString& company, const QString& exercise,
                const RecapCorrection& correction);
    std::vector<RecapCorrection> corrections(const QString& company,
                                             const QString& exercise) const;

    // TABLEAURECAPITULATIF was rewritten for the company and exercise.
    void notifyRewritten(const QString& company, const QString& exercise);

    // Runs on a window's worker the work that rewrites TABLEAURECAPITULATIF (a recap window
    // opening, the generation window's recap and its generation) one worker at a time, and
    // commits it before the next may start: two at once would wait on each other's rows and
    // one would fail on them.
    static Status rewriteInTurn(const db::Database& db, const std::function<Status()>& work);

signals:
    void recapRewritten(const QString& company, const QString& exercise);

private:
    struct Entry {
        int openWindows = 0;
        std::vector<RecapCorrection> corrections;
    };
    static QString key(const QString& company, const QString& exercise);
    std::map<QString, Entry> m_entries;
};

} // namespace vk::filing::ui
