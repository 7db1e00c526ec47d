// The menu, accelerator and toolbar tables of the program.
#pragma once

#include <span>

#include "platform/menu_resource.h"

namespace qel::res {

// A menu resource by number: the main menu (2), the document menu (3) and the context and
// analysis menus (104, 105, 106, 107, 113, 124, 126, 127). Each context or analysis menu is
// one popup whose items are the menu; an unknown number gives an empty table.
std::span<const MenuItem> FindMenu(int resource);

// The accelerators of the main frame (resource 2).
std::span<const Accelerator> Accelerators();

// The toolbar (resource 2): a command with its picture's name, or a separator (id 0).
struct ToolbarButton {
    int id = 0;
    const char* icon = "";
    const char* text = "";  // the command's menu text, shown as the button's tip
};
std::span<const ToolbarButton> Toolbar();

// The position of "A&nálisis" in the document menu.
inline constexpr int kAnalysisMenuPosition = 4;

}  // namespace qel::res
