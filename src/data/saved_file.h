#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>

namespace vk {

// Writes the bytes to path through a temporary file beside it, renamed over it once complete:
// on any failure the older file stays as it was and no temporary remains. A write cut short
// (a full disk, a quota) counts as a failure, which a short count alone does not always show.
// Messages are French and name the file.
Status saveFile(const QString& path, const QByteArray& bytes);

// The path of the file `name` directly inside `directory`. Refused (French message) when the
// name could lead anywhere else: empty, "." or "..", a separator, a drive, a control character.
Result<QString> fileInside(const QString& directory, const QString& name);

} // namespace vk
