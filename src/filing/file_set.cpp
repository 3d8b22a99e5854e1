#include "file_set.h"

#include "interruption.h"
#include "saved_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace vk::filing {

namespace {

namespace fs = std::filesystem;

// Lists "temporary name <TAB> final name" of a set whose files are all complete: once it
// exists the new set is the one to keep, even if the program dies while renaming.
const QString kJournal = QStringLiteral(".veskaro-ecriture");
const QString kBackupSuffix = QStringLiteral(".ancien");

fs::path pathOf(const QString& path)
{
    return fs::path(QDir::toNativeSeparators(path).toStdU16String());
}

Error ioError(const QString& path, const QString& reason)
{
    return Error::of(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                         .arg(QDir::toNativeSeparators(path), reason));
}

QString reasonOf(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message());
}

// Renames and removals in the directory reach the disk (POSIX; elsewhere the rename is
// already durable).
void syncDirectory(const QString& directory)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(directory);
#endif
}

struct Placed {
    QString target;
    QString backup;  // a second name of the older file, empty when there was none
};

// Undoes the renames made so far: the older files come back, new names without one go.
void putBack(const std::vector<Placed>& placed)
{
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        std::error_code ec;
        if (it->backup.isEmpty())
            fs::remove(pathOf(it->target), ec);
        else
            fs::rename(pathOf(it->backup), pathOf(it->target), ec);
    }
}

// Temporaries of these names left by a write that died before its files were complete.
void removeLeftovers(const QDir& dir, const std::vector<OutputFile>& files)
{
    for (const OutputFile& f : files) {
        const QString prefix = QStringLiteral(".%1.").arg(f.name);
        for (const QString& name : dir.entryList({prefix + QStringLiteral("*")},
                                                 QDir::Files | QDir::Hidden)) {
            const QString rest = name.mid(prefix.size());
            if (rest.size() == 6 || (rest.size() == 6 + kBackupSuffix.size()
                                     && rest.endsWith(kBackupSuffix)))
                QFile::remove(dir.filePath(name));
        }
    }
}

} // namespace

Status finishInterruptedWrite(const QString& directory)
{
    const QDir dir(directory);
    QFile journal(dir.filePath(kJournal));
    if (!journal.exists())
        return {};
    if (!journal.open(QIODevice::ReadOnly))
        return ioError(journal.fileName(), journal.errorString());
    const QList<QByteArray> lines = journal.readAll().split('\n');
    journal.close();
    for (const QByteArray& line : lines) {
        const QList<QByteArray> names = line.split('\t');
        if (names.size() != 2)
            continue;
        const QString temp = dir.filePath(QString::fromUtf8(names[0]));
        const QString target = dir.filePath(QString::fromUtf8(names[1]));
        std::error_code ec;
        if (QFileInfo::exists(temp)) {
            fs::rename(pathOf(temp), pathOf(target), ec);
            if (ec)
                return ioError(target, reasonOf(ec));
        }
        fs::remove(pathOf(temp + kBackupSuffix), ec);
    }
    syncDirectory(directory);
    if (!journal.remove())
        return ioError(journal.fileName(), journal.errorString());
    syncDirectory(directory);
    return {};
}

Status writeFilesTogether(const QString& directory, const std::vector<OutputFile>& files)
{
    const QDir dir(directory);
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        return Error::of(QStringLiteral("Le répertoire « %1 » n'existe pas.")
                             .arg(QDir::toNativeSeparators(directory)));
    // A write killed halfway through its renames is finished first, so that this one starts
    // from a whole set.
    for (const OutputFile& f : files)
        VK_TRY(fileInside(directory, f.name));  // every file lands in the chosen directory
    VK_TRY(finishInterruptedWrite(directory));
    removeLeftovers(dir, files);

    std::vector<std::unique_ptr<QTemporaryFile>> temps;
    for (const OutputFile& f : files) {
        auto temp = std::make_unique<QTemporaryFile>(
            dir.filePath(QStringLiteral(".%1.XXXXXX").arg(f.name)));
        if (!temp->open())
            return ioError(dir.filePath(f.name), temp->errorString());
        if (temp->write(f.content) != f.content.size() || !temp->flush())
            return ioError(dir.filePath(f.name), temp->errorString());
        // The size on disk, not the count the buffers accepted: a full disk can cut a write
        // short without an error.
        if (temp->size() != f.content.size())
            return ioError(dir.filePath(f.name), QStringLiteral("disque plein ou quota atteint"));
#ifdef Q_OS_UNIX
        // On disk before it replaces the older file: a crash never leaves a truncated one.
        if (::fsync(temp->handle()) != 0)
            return ioError(dir.filePath(f.name), QString::fromLocal8Bit(strerror(errno)));
#endif
        // Temporary files are private to their owner; the filed ones are ordinary files.
        temp->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                             | QFileDevice::ReadUser | QFileDevice::WriteUser
                             | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        temp->close();
        if (temp->error() != QFileDevice::NoError)
            return ioError(dir.filePath(f.name), temp->errorString());
        temps.push_back(std::move(temp));
    }

    for (size_t i = 0; i < files.size(); ++i)
        if (QFileInfo(dir.filePath(files[i].name)).isDir())
            return ioError(dir.filePath(files[i].name),
                           QStringLiteral("un répertoire porte ce nom"));

    // Interrupted (SIGINT/SIGTERM): the temporaries go, the older set stays.
    VK_TRY(checkNotInterrupted());

    // Every file is complete: from here on the new set is the one kept.
    QSaveFile journal(dir.filePath(kJournal));
    if (!journal.open(QIODevice::WriteOnly))
        return ioError(journal.fileName(), journal.errorString());
    QByteArray renames;
    for (size_t i = 0; i < files.size(); ++i)
        renames += QFileInfo(temps[i]->fileName()).fileName().toUtf8() + '\t'
                   + files[i].name.toUtf8() + '\n';
    // A write cut short (a full disk) reports fewer bytes, not an error: compare the count.
    if (journal.write(renames) != renames.size() || !journal.commit()) {
        journal.cancelWriting();
        return ioError(journal.fileName(), journal.errorString());
    }

    // Each name passes from the complete older file to the complete new one in one rename;
    // a second name of the older file puts it back if a later rename fails.
    std::vector<Placed> placed;
    Status failed;
    for (size_t i = 0; i < files.size() && failed; ++i) {
        Placed p{dir.filePath(files[i].name), QString()};
        const QString temp = temps[i]->fileName();
        std::error_code ec;
        if (QFileInfo::exists(p.target)) {
            p.backup = temp + kBackupSuffix;
            fs::create_hard_link(pathOf(p.target), pathOf(p.backup), ec);
            if (ec) {  // no hard links there (a FAT memory stick): a copy does
                ec.clear();
                fs::copy_file(pathOf(p.target), pathOf(p.backup), ec);
            }
            if (ec) {
                failed = ioError(p.target, reasonOf(ec));
                break;
            }
        }
        fs::rename(pathOf(temp), pathOf(p.target), ec);
        if (ec) {
            std::error_code ignored;
            if (!p.backup.isEmpty())
                fs::remove(pathOf(p.backup), ignored);
            failed = ioError(p.target, reasonOf(ec));
            break;
        }
        temps[i]->setAutoRemove(false);  // it now carries the final name
        placed.push_back(p);
    }
    if (!failed) {
        QFile::remove(journal.fileName());  // the older set is the one kept
        putBack(placed);
        syncDirectory(directory);
        return failed;
    }
    syncDirectory(directory);
    for (const Placed& p : placed) {
        std::error_code ec;
        if (!p.backup.isEmpty())
            fs::remove(pathOf(p.backup), ec);
    }
    QFile::remove(journal.fileName());
    syncDirectory(directory);
    return {};
}

} // namespace vk::filing
