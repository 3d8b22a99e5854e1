#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vk::monthly {

// The platform's schema (TEJDeclarationRS_v1.0.xsd) shipped with the program: beside the
// installed program (share/veskaro/tej), else in the source tree it was built from. Empty when
// neither is there.
QString tejSchemaPath();

// What the schema refuses in the document, in French with line numbers; empty when it accepts
// it or when no schema was found (the program's own checks then stand alone).
QStringList tejSchemaProblems(const QByteArray& xml);

} // namespace vk::monthly
