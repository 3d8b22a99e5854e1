/*
 * Keeps, per company and exercise, a count of open recap windows and the hand corrections typed in
 * them, in one process-wide instance. Opening a recap window raises the count and empties the
 * list, closing lowers it and drops the entry at zero, and record() keeps a correction only while
 * an entry exists, one per ordre. rewriteInTurn runs rewrite work behind a single static mutex and
 * commits while still holding it.
 */
#include "recap_corrections.h"

#include <algorithm>
#include <mutex>

namespace vk::filing::ui {

RecapCorrections& RecapCorrections::instance()
{
    // Function-local static: built on the first call, and C++ makes that first construction
    // thread-safe.
    static RecapCorrections record;
    return record;
}

QString RecapCorrections::key(const QString& company, const QString& exercise)
{
    // For company "A" and exercise "E1" the key is "A/E1".
    return company + u'/' + exercise;
}

void RecapCorrections::recapWindowOpened(const QString& company, const QString& exercise)
{
    // operator[] creates the entry, with a count of 0, for the first window of the key.
    Entry& e = m_entries[key(company, exercise)];
    ++e.openWindows;
    // Empties the list even when other windows of the same key are already open, since they all
    // now show the fresh recap.
    e.corrections.clear();
}

void RecapCorrections::recapWindowClosed(const QString& company, const QString& exercise)
{
    auto it = m_entries.find(key(company, exercise));
    if (it == m_entries.end())
        return;
    // Once the last window of the key closes, its corrections are forgotten.
    if (--it->second.openWindows <= 0)
        m_entries.erase(it);
}

void RecapCorrections::record(const QString& company, const QString& exercise,
                              const RecapCorrection& correction)
{
    // find and not operator[], so a correction never creates an entry by itself.
    auto it = m_entries.find(key(company, exercise));
    if (it == m_entries.end())
        return;  // no recap window of that company is open
    std::vector<RecapCorrection>& list = it->second.corrections;
    auto same = std::find_if(list.begin(), list.end(), [&](const RecapCorrection& c) {
        return c.ordre == correction.ordre;
    });
    // The earlier correction of the same ordre is erased and the new one appended, so the list is
    // ordered by last edit: with corrections for ordres 3 and 5, a new one for 3 leaves 5, 3.
    if (same != list.end())
        list.erase(same);
    list.push_back(correction);
}

std::vector<RecapCorrection> RecapCorrections::corrections(const QString& company,
                                                           const QString& exercise) const
{
    auto it = m_entries.find(key(company, exercise));
    return it == m_entries.end() ? std::vector<RecapCorrection>() : it->second.corrections;
}

void RecapCorrections::notifyRewritten(const QString& company, const QString& exercise)
{
    emit recapRewritten(company, exercise);
}

Status RecapCorrections::rewriteInTurn(const db::Database& db,
                                       const std::function<Status()>& work)
{
    static std::mutex inTurn;
    // The lock is held through the work and its commit, so the next worker starts only on
    // committed rows.
    std::lock_guard lock(inTurn);
    VK_TRY(work());
    return db.commitRetaining();
}

} // namespace vk::filing::ui
