/*
 * Writes files through QSaveFile and builds paths that must stay inside one directory. saveFile
 * writes, flushes and checks the size before committing, and cancels on interruption or failure.
 * fileInside refuses names by their characters, then compares the cleaned result's parent with the
 * cleaned directory.
 */
#include "saved_file.h"

#include "interruption.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vk {

Status saveFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Each step runs only if the ones before it succeeded.
    bool complete = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
                    && file.flush();
    // The size on disk, not the count the buffers accepted.
    complete = complete && file.size() == bytes.size();
    if (complete && interruptionSignal()) {
        file.cancelWriting();  // the older file stays
        return checkNotInterrupted();
    }
    if (complete && file.commit())
        return {};
    // With no device error but a short size, the full-disk text is given.
    const QString reason = file.error() != QFileDevice::NoError
                               ? file.errorString()
                               : QStringLiteral("disque plein ou quota atteint");
    file.cancelWriting();
    return Error::of(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                         .arg(QDir::toNativeSeparators(path), reason));
}

Result<QString> fileInside(const QString& directory, const QString& name)
{
    auto refused = [&] {
        return Error::of(QStringLiteral("Nom de fichier refusé : « %1 » ne resterait pas dans "
                                        "le répertoire « %2 ».")
                             .arg(name, QDir::toNativeSeparators(directory)));
    };
    if (name.isEmpty() || name == u'.' || name == QLatin1String("..") || directory.isEmpty())
        return refused();
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return refused();
    // Both paths are cleaned so that "out/" and "out/./" compare equal: out/ and a.txt give base
    // /abs/out, path /abs/out/a.txt and parent /abs/out.
    const QString base = QDir::cleanPath(QDir(directory).absolutePath());
    const QString path = QDir::cleanPath(QDir(base).absoluteFilePath(name));
    // Checked on the result too, whatever the platform makes of the name.
    if (QFileInfo(path).absolutePath() != base)
        return refused();
    return path;
}

} // namespace vk
