#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace vk::data {

// How a value is shown, typed, imported and exported.
enum class FieldKind {
    Text,
    Integer,
    Amount,  // dinars, "# ##0.000"
    Rate,    // percent, two decimals
    Date,    // DD/MM/YYYY
    Choice,  // one of a list; the stored value is the choice's value
    Flag,    // check box storing "O"/"N"
    Memo,    // long text
};

struct GridColumn {
    QString column;
    QString title;
    FieldKind kind = FieldKind::Text;
    QString titleColor;  // e.g. "#0000ff"; empty: default
    bool bold = false;
    int width = 0;       // characters; 0: from the title and content
    bool hidden = false;
    bool searchable = false;  // may become the search column after a title click
};

// One figure under the grid: an SQL aggregate over the register's rows.
struct TotalField {
    QString label;
    QString expression;  // e.g. "SUM(REVENUIMPOSABLE)"
    FieldKind kind = FieldKind::Amount;
};

struct Choice {
    QString value;  // what is stored
    QString label;  // what is shown ("2: N° CIN")
};

// Choices whose stored value is the first character of the label ("2: N° CIN" -> "2").
std::vector<Choice> firstCharacterChoices(const QStringList& labels);

struct FormField {
    QString column;
    QString label;
    FieldKind kind = FieldKind::Text;
    std::vector<Choice> choices;
    bool readOnly = false;
    int rightFillWidth = 0;  // text right-filled with spaces to this width when left
    QString picker;          // pick-list opened by a button beside the field
    QString group;           // title of the box the field sits in; empty: the main area
    bool tabStop = true;     // false: not reached with Tab or Enter
};

// Spreadsheet column (letter) feeding a table column on import.
struct ImportColumn {
    QString letter;
    QString column;
    FieldKind kind = FieldKind::Text;
};

// Everything a register window, its edit window, its search, sort, totals, import and
// export need to know about one list of rows. Each register is one of these plus the
// few rules of its own.
struct TableDescriptor {
    QString objectName;  // the register window's name
    QString table;
    QString caption;     // window caption
    QString banner;      // title panel at the top of the window

    QString select;      // "SELECT ... FROM ..." without WHERE or ORDER BY
    QString scope;       // WHERE condition using :code and :exercice; empty: every row
    QString defaultOrder;  // ORDER BY at opening; empty: the database's order

    std::vector<GridColumn> columns;
    // Search column at opening; empty: none until a searchable title is clicked.
    QString searchColumn;
    // A title click makes its (searchable) column the search column; when false the search
    // column never changes and a search orders by it.
    bool searchFollowsSort = true;
    bool searchContains = false;  // match anywhere in the column instead of a prefix
    std::vector<TotalField> totals;

    QString editObjectName;
    QString editCaption;
    std::vector<FormField> form;  // in tab order

    std::vector<ImportColumn> importColumns;
    int importFirstRow = 2;
    QString importFileName;  // default file in the templates directory
    // Excel export of other rows or columns than the grid shows (a layout its import reads
    // back): a statement run with the register's parameters, and the columns written, in
    // order, matched to the statement's columns by name. Empty: the grid's rows and columns.
    QString exportSelect;
    std::vector<GridColumn> exportColumns;

    const GridColumn* gridColumn(const QString& column) const;
    const FormField* formField(const QString& column) const;
};

} // namespace vk::data
