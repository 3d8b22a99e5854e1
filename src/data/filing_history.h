#pragma once

#include "database.h"
#include "result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace vk {
class SerialWorker;
}

namespace vk::history {

// Every set of filing files and every TEJ file written is kept in DEPOT / DEPOTFICHIER with
// the exact bytes of each file, so that it can be written out again identically.

inline constexpr const char* kDeclarationFiling = "DECLARATION";
inline constexpr const char* kTejFiling = "TEJ";

struct FiledFile {
    QString name;
    QByteArray bytes;
    // As stored, once packFiles() ran (recordFiling packs what is not packed yet).
    QByteArray packed;  // compressed, or empty when compressing does not shrink it
    QString sha256;
};

// Compresses and fingerprints the files as recordFiling stores them: callable on another
// thread while the files are being written.
void packFile(FiledFile& file);
void packFiles(std::vector<FiledFile>& files);
// The same on another thread, while the caller goes on; `files` must outlive the future
// (whose destructor waits for it).
std::future<void> packFilesAside(std::vector<FiledFile>& files);

struct FilingRecord {
    QString company;
    int exercise = 0;
    int month = 0;  // 0: an annual declaration
    QString type;   // kDeclarationFiling or kTejFiling
    QString directory;
    std::vector<FiledFile> files;
};

// Copies of a set's files stored before the set itself, while the caller goes on: each is
// packed and written on an attachment of its own, in a commit of its own, so that its pages
// reach the disk while the caller still reads and checks rows. They stay unseen (readFilings,
// restoreFiling) until recordFiling records their set; the copies of a set never recorded
// are deleted when this is destroyed.
class CopiesAhead {
public:
    explicit CopiesAhead(const db::Database& db);  // `db` must outlive this
    ~CopiesAhead();
    CopiesAhead(const CopiesAhead&) = delete;
    CopiesAhead& operator=(const CopiesAhead&) = delete;

    // Packs and stores a copy after those given before (the bytes are shared, not copied).
    // store() and recordFiling are called from one thread at a time.
    void store(const QString& name, const QByteArray& bytes);

private:
    friend Result<int> recordFiling(const db::Database&, const FilingRecord&, CopiesAhead*);
    struct Copy {
        FiledFile file;
        bool stored = false;  // committed under m_number
    };
    // Waits for the copies given so far; none is stored after it (their set is recorded).
    void finish();
    // The copy of that name given ahead, if any.
    const Copy* copy(const QString& name) const;
    void discard();

    const db::Database& m_owner;
    std::optional<db::Database> m_db;  // the store's own attachment, used on its thread only
    std::optional<db::Statement> m_insert;  // its INSERT of a copy, prepared once
    int m_number = 0;                  // reserved on that attachment; 0 if it could not be
    bool m_failed = false;             // a copy could not be stored: the others wait
    bool m_recorded = false;
    std::deque<Copy> m_copies;         // a deque: each copy stays in place as more come
    std::unique_ptr<SerialWorker> m_worker;  // last: stopped first
};

// Records a set in the shared transaction and commits it (retaining); returns its number.
// The files given to `ahead` are taken from there, under the number it reserved; the others
// are packed (unless they are) and stored now.
Result<int> recordFiling(const db::Database& db, const FilingRecord& record,
                         CopiesAhead* ahead = nullptr);

struct FiledFileInfo {
    QString name;
    qint64 size = 0;
    QString sha256;  // lower-case hex
};

struct FiledSet {
    int number = 0;
    QDateTime at;
    QString user;
    QString workstation;
    QString company;
    int exercise = 0;
    int month = 0;
    QString type;
    QString directory;
    std::vector<FiledFileInfo> files;
};

// The company's sets, oldest first (exercise 0: every exercise).
Result<std::vector<FiledSet>> readFilings(const db::Database& db, const QString& company,
                                          int exercise = 0);
// Writes set `number` into `directory` byte for byte (each file checked against its SHA-256
// before anything is written); returns the paths written.
Result<QStringList> restoreFiling(const db::Database& db, int number, const QString& directory);

} // namespace vk::history
