#include <QApplication>
#include <QDir>

#include <memory>

#include "mainwindow.h"
#include "random.h"
#include "state.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    estlab::ApplyProgramStyle(app);

    auto state = std::make_unique<estlab::ExperimentState>();
    estlab::StartupOptions options;
    options.seed = estlab::UniformRandom::clockSeed();
    options.coefficientDir = QDir(QCoreApplication::applicationDirPath()).filesystemAbsolutePath();

    estlab::MainWindow window(*state, options);
    window.showMaximized();
    return app.exec();
}
