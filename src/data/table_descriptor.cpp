/*
 * Builds choice lists from label lists and looks up a descriptor's grid columns and form fields by
 * column name, ignoring case; each lookup returns the first match, or null when none matches.
 */
#include "table_descriptor.h"

namespace vk::data {

// Each stored value is the label's first character, so an empty label yields an empty stored
// value.
std::vector<Choice> firstCharacterChoices(const QStringList& labels)
{
    std::vector<Choice> out;
    for (const QString& l : labels)
        out.push_back({l.left(1), l});
    return out;
}

const GridColumn* TableDescriptor::gridColumn(const QString& column) const
{
    for (const GridColumn& c : columns)
        if (c.column.compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const FormField* TableDescriptor::formField(const QString& column) const
{
    for (const FormField& f : form)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

} // namespace vk::data
