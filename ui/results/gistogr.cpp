#include "gistogr.h"

#include <QCloseEvent>

#include "mainwindow.h"
#include "style.h"
#include "topmost.h"

namespace estlab {

GistoGR::GistoGR(MainWindow& main) : QWidget(&main, Qt::Window), main_(main) {
    setObjectName(QStringLiteral("GistoGR"));
    setAttribute(Qt::WA_DeleteOnClose);
    move(twips(2070), twips(3390));
    resize(twips(6015), twips(3870));

    MakeTopmost(this);
}

void GistoGR::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit unloaded();
}

}  // namespace estlab
