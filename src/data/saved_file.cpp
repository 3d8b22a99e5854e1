#include "saved_file.h"

#include "interruption.h"

#include <QDir>
#include <QSaveFile>

namespace vk {

Status saveFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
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
    const QString reason = file.error() != QFileDevice::NoError
                               ? file.errorString()
                               : QStringLiteral("disque plein ou quota atteint");
    file.cancelWriting();
    return Error::of(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2")
                         .arg(QDir::toNativeSeparators(path), reason));
}

} // namespace vk
