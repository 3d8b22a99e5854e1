#pragma once

#include <QHash>
#include <QString>

namespace vk {

// Read-only INI file as Windows profile functions see it: section and key names
// ignore case, values are trimmed, a missing file or key gives the caller's default.
class IniFile {
public:
    static IniFile load(const QString& path);

    bool exists() const { return m_exists; }
    QString value(const QString& section, const QString& key, const QString& fallback) const;

private:
    bool m_exists = false;
    QHash<QString, QString> m_values;  // "section\nkey" in lower case -> value
};

} // namespace vk
