#pragma once

#include <QString>
#include <QStringList>

namespace vk::test {

// Text a user may type anywhere: quotes, wildcards of LIKE, statement separators, comments,
// parameter markers, non-Latin letters, a combining accent, an emoji, and a text longer than
// any column.
inline QStringList hostileTexts()
{
    return {
        QStringLiteral("'"),
        QStringLiteral("O'BRIEN"),
        QStringLiteral("%"),
        QStringLiteral("_"),
        QStringLiteral("L_"),
        QStringLiteral(";"),
        QStringLiteral("--"),
        QStringLiteral("/*"),
        QStringLiteral("\""),
        QStringLiteral("\\"),
        QStringLiteral("' OR '1'='1"),
        QStringLiteral("1' OR 1=1 --"),
        QStringLiteral("'; DELETE FROM ANNEXEI; --"),
        QStringLiteral(":code"),
        QStringLiteral("?"),
        QStringLiteral("محمد بن علي"),
        QStringLiteral("Ωμέγα Жук 東京"),
        QStringLiteral("e\u0301t\u00e9"),
        QStringLiteral("😀"),
        QString(300, u'W'),
    };
}

} // namespace vk::test
