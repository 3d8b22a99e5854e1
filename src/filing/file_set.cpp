#include "file_set.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <filesystem>
#include <memory>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace vk::filing {

namespace {

namespace fs = std::filesystem;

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

struct Placed {
    QString target;
    QString backup;  // the older file moved aside, empty when there was none
};

// Undoes the renames made so far: the new files go, the older ones come back.
void putBack(const std::vector<Placed>& placed)
{
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        std::error_code ec;
        fs::remove(pathOf(it->target), ec);
        if (!it->backup.isEmpty())
            fs::rename(pathOf(it->backup), pathOf(it->target), ec);
    }
}

} // namespace

Status writeFilesTogether(const QString& directory, const std::vector<OutputFile>& files)
{
    const QDir dir(directory);
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        return Error::of(QStringLiteral("Le répertoire « %1 » n'existe pas.")
                             .arg(QDir::toNativeSeparators(directory)));

    std::vector<std::unique_ptr<QTemporaryFile>> temps;
    for (const OutputFile& f : files) {
        auto temp = std::make_unique<QTemporaryFile>(
            dir.filePath(QStringLiteral(".%1.XXXXXX").arg(f.name)));
        if (!temp->open())
            return ioError(dir.filePath(f.name), temp->errorString());
        if (temp->write(f.content) != f.content.size() || !temp->flush())
            return ioError(dir.filePath(f.name), temp->errorString());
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

    std::vector<Placed> placed;
    for (size_t i = 0; i < files.size(); ++i) {
        Placed p{dir.filePath(files[i].name), QString()};
        std::error_code ec;
        const fs::path target = pathOf(p.target);
        if (fs::is_directory(target, ec)) {
            putBack(placed);
            return ioError(p.target, QStringLiteral("un répertoire porte ce nom"));
        }
        if (fs::exists(target, ec)) {
            p.backup = temps[i]->fileName() + QStringLiteral(".ancien");
            fs::rename(target, pathOf(p.backup), ec);
            if (ec) {
                putBack(placed);
                return ioError(p.target, reasonOf(ec));
            }
        }
        fs::rename(pathOf(temps[i]->fileName()), target, ec);
        if (ec) {
            if (!p.backup.isEmpty()) {
                std::error_code ignored;
                fs::rename(pathOf(p.backup), target, ignored);
            }
            putBack(placed);
            return ioError(p.target, reasonOf(ec));
        }
        temps[i]->setAutoRemove(false);  // it now carries the final name
        placed.push_back(p);
    }
    for (const Placed& p : placed) {
        std::error_code ec;
        if (!p.backup.isEmpty())
            fs::remove(pathOf(p.backup), ec);
    }
    return {};
}

} // namespace vk::filing
