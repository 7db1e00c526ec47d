// The program's pictures: the application and document icons, the toolbar buttons and the
// start-up picture, with the version text drawn over it.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace qel::res {

inline constexpr const char* kVersionText = "Versión 2.51";  // string 32772

QIcon AppIcon();
QIcon DocumentIcon();
// A toolbar button's picture by the name of the toolbar table; a missing one is empty.
QIcon ToolbarIcon(const char* name);
// The start-up picture (resource 130), at its own size.
QPixmap StartupPicture();

}  // namespace qel::res
