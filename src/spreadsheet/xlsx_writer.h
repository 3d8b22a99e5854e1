#pragma once

#include "spreadsheet.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

namespace vk::data {
class Dataset;
}

namespace vk::imports {

// How a column is written. Numbers stay numbers in the file (never text):
//   Text     text as given (numbers and dates given to it are written as their text)
//   Integer  number, format "0"
//   Amount   number with three decimals and grouped thousands (shown "# ##0,000" by a
//            French Excel; the file holds the locale-neutral code "#,##0.000")
//   Rate     number, format "0.00"
//   Date     date, format "dd/mm/yyyy"
enum class ColumnKind { Text, Integer, Amount, Rate, Date };

struct ExportColumn {
    QString title;
    ColumnKind kind = ColumnKind::Text;
    QString field = {};  // the dataset column, for the Dataset overload
    double width = 0;    // in characters; 0 picks one from the title and the kind
};

struct ExportOptions {
    QString sheetName = QStringLiteral("Feuil1");
    Progress progress;  // rows written so far and the total; false stops (no file is left)
};

// Row r (0-based, below the title row) as values in column order; null cells stay blank.
using RowSource = std::function<QVariantList(int row)>;

// Writes a title row then the rows to an .xlsx file. The file appears only when it is
// complete: it is written beside the target under a temporary name, then renamed over
// it, so a failure or a cancellation leaves no partial file and keeps an older one.
Status writeXlsx(const QString& path, const std::vector<ExportColumn>& columns, int rowCount,
                 const RowSource& row, const ExportOptions& options = {});
Status writeXlsx(const QString& path, const std::vector<ExportColumn>& columns,
                 const std::vector<QVariantList>& rows, const ExportOptions& options = {});
// Every row of the dataset (the rest is fetched first), the columns named by `field`.
Status writeXlsx(const QString& path, const std::vector<ExportColumn>& columns,
                 data::Dataset& dataset, const ExportOptions& options = {});

} // namespace vk::imports
