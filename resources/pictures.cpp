// The program's pictures, drawn from the vector files built into the program.
#include "resources/pictures.h"

#include <QPainter>
#include <QSvgRenderer>

namespace qel::res {
namespace {

QString PicturePath(const char* name) {
    return QStringLiteral(":/qel/pictures/") + QString::fromLatin1(name) + QStringLiteral(".svg");
}

}  // namespace

QIcon AppIcon() {
    return QIcon(PicturePath("qel"));
}

QIcon DocumentIcon() {
    return QIcon(PicturePath("document"));
}

QIcon ToolbarIcon(const char* name) {
    return QIcon(PicturePath(name));
}

QPixmap StartupPicture() {
    QSvgRenderer renderer(PicturePath("startup"));
    const QSize size = renderer.isValid() ? renderer.defaultSize() : QSize(280, 180);
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

}  // namespace qel::res
