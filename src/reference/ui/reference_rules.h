#pragma once

#include "register_window.h"

namespace vk::reference {

// Asks before deleting the current row of a catalogue register or pick-list, saying how
// many rows of other tables still use its key, and deletes it on Yes. A row being typed
// in the grid is simply abandoned. `line` words the question for a grid line.
void removeCatalogueRow(ui::RegisterWindow& window, bool line);

// A catalogue register: the common behaviour, with the delete above, a grid whose last
// column takes the free width and edit windows wide enough for their texts.
class CatalogueRules : public ui::RegisterRules {
public:
    explicit CatalogueRules(bool line = false, int editorWidth = 460)
        : m_line(line), m_editorWidth(editorWidth)
    {
    }
    void install(ui::RegisterWindow& window) override;
    void remove(ui::RegisterWindow& window) override { removeCatalogueRow(window, m_line); }
    void editorReady(ui::EditWindow& editor) override;

private:
    bool m_line;
    int m_editorWidth;
};

} // namespace vk::reference
