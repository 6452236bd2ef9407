#include <QApplication>
#include <QDir>
#include <QScreen>

#include <memory>

#include "mainwindow.h"
#include "random.h"
#include "state.h"
#include "style.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The bench is laid out once, at the scale that fills the screen it starts on.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        estlab::SetBenchScale(estlab::BenchScaleFor(*screen));
    }
    estlab::ApplyProgramStyle(app);

    auto state = std::make_unique<estlab::ExperimentState>();
    estlab::StartupOptions options;
    options.seed = estlab::UniformRandom::clockSeed();
    options.coefficientDir = QDir(QCoreApplication::applicationDirPath()).filesystemAbsolutePath();

    estlab::MainWindow window(*state, options);
    window.showMaximized();
    return app.exec();
}
