#pragma once

#include "database.h"
#include "result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <future>
#include <vector>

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

// Records a set in the shared transaction and commits it (retaining); returns its number.
Result<int> recordFiling(const db::Database& db, const FilingRecord& record);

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
