#pragma once

#include <QObject>

class QTableView;

namespace vk::ui {

class RegisterWindow;

// Editing rows in the grid of a register instead of an edit window. The grid is read-only
// until "Ajouter" (a new row below the current one) or "Modifier" makes it editable. Enter
// goes to the next column; Enter on the last column saves the row and makes the grid
// read-only again. Leaving the row saves it and puts the row reached in edit. Escape, or
// the Up arrow on a row whose first column is empty, abandons the row.
class GridEditing : public QObject {
    Q_OBJECT
public:
    explicit GridEditing(RegisterWindow& window);

    void add();
    void modify();
    // Saves the row in edit, if any (a new row without its first column is dropped);
    // false when the database refused it (the error is shown).
    bool finish();
    void abandon();
    bool isEditable() const { return m_editable; }

    // Keys from the grid or a cell editor; true when handled.
    bool keyPressed(int key, int column);
    // Enter, Up or Escape typed in a cell editor (its value already stored).
    void editorKeyPressed(int key, int column);
    // The grid's current row moved to modelRow while a row is in edit: true when the
    // move is accepted (the row was saved), false when the grid must stay on it.
    bool rowLeft(int modelRow);

private:
    void setEditable(bool editable);
    void editCell(int row, int column);
    int firstColumn() const;
    int nextColumn(int column) const;
    bool firstColumnBlank() const;

    RegisterWindow& m_window;
    QTableView* m_grid;
    bool m_editable = false;
};

} // namespace vk::ui
