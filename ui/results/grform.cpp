#include "grform.h"

#include <QCloseEvent>

#include "mainwindow.h"
#include "placement.h"
#include "style.h"
#include "topmost.h"

namespace estlab {

GrForm::GrForm(MainWindow& main) : QWidget(&main, Qt::Window), main_(main) {
    setObjectName(QStringLiteral("GrForm"));
    setWindowTitle(QStringLiteral("   ГРАФИКИ"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(twips(5790), twips(3375));

    MakeTopmost(this);
    PlaceOverScreen(*this, main_);
}

void GrForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit unloaded();
}

}  // namespace estlab
