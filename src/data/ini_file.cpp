/*
 * Reads an INI file once into a hash keyed by lower-cased, trimmed section and key, then answers
 * lookups from it. load decodes the bytes, walks the lines while tracking the current section, and
 * keeps the first value seen for each key. value normalises its arguments the same way before
 * looking up.
 */
#include "ini_file.h"

#include <QFile>
#include <QStringDecoder>

namespace vk {

namespace {

// Strict UTF-8 first. On any invalid sequence the whole file is decoded again as windows-1252, or
// as Latin-1 when that codec is not available.
QString decode(const QByteArray& bytes)
{
    // INI files written on Windows are usually in the ANSI code page, not UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder ansi("windows-1252");
    return ansi.isValid() ? QString(ansi(bytes)) : QString::fromLatin1(bytes);
}

QString keyOf(const QString& section, const QString& key)
{
    // '\n' cannot occur inside a line after the split, so no section and key pair can collide with
    // another: ("Base ", "Chemin") gives "base\nchemin".
    return section.trimmed().toLower() + u'\n' + key.trimmed().toLower();
}

} // namespace

IniFile IniFile::load(const QString& path)
{
    IniFile ini;
    QFile file(path);
    // An unreadable or missing file gives an empty IniFile whose exists() is false.
    if (!file.open(QIODevice::ReadOnly))
        return ini;
    ini.m_exists = true;
    QString section;
    const QStringList lines = decode(file.readAll()).split(u'\n');
    for (QString line : lines) {
        // Trimming also removes the '\r' that CRLF line endings leave after splitting on '\n'.
        line = line.trimmed();
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        qsizetype eq = line.indexOf(u'=');
        // Lines without '=' or with an empty key are skipped.
        if (eq <= 0)
            continue;
        const QString k = keyOf(section, line.left(eq));
        if (!ini.m_values.contains(k))  // the first occurrence wins, as on Windows
            ini.m_values.insert(k, line.mid(eq + 1).trimmed());
    }
    return ini;
}

// The fallback is used only for an absent key; a key present with an empty value returns that
// empty value.
QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    auto it = m_values.constFind(keyOf(section, key));
    return it == m_values.constEnd() ? fallback : it.value();
}

} // namespace vk
