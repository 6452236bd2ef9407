// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>

#include <cstdio>
#include <cstring>
#include <optional>

#include "core/datadir.h"
#include "core/session.h"
#include "ui/main/bench.h"
#include "platform/random.h"
#include "ui/common/style.h"

namespace {

constexpr int ExitUsage = 64;

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The program takes no arguments of its own beyond --help and --version (the
// toolkit's own, such as -platform, are taken by the application first).
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption variantOption{QStringLiteral("variant"),
                                     QStringLiteral("Вариант задания K (от 1 до 9999): при одном и том же K "
                                                    "одно и то же скрытое истинное среднее и первый сигнал."),
                                     QStringLiteral("K")};
    std::optional<int> variant;

    CommandLine() : help(parser.addHelpOption()), version(parser.addVersionOption()) {
        parser.addOption(variantOption);
        parser.setApplicationDescription(QStringLiteral(
            "Лабораторная установка по определению статистических характеристик случайного процесса.\n"
            "Без параметров открывает окно установки."));
    }

    // Answers --help and --version, or refuses what it does not know;
    // returns the exit status then, or -1 to go on and open the bench.
    int answer(const QStringList& arguments) {
        QString refused;
        if (!parser.parse(arguments)) {
            refused = parser.errorText();
        } else if (!parser.positionalArguments().isEmpty()) {
            refused = QStringLiteral("Лишний аргумент: «%1».").arg(parser.positionalArguments().constFirst());
        } else if (parser.isSet(variantOption)) {
            variant = estlab::ParseVariant(parser.value(variantOption).toStdString());
            if (!variant) {
                refused = QStringLiteral("Вариант — целое число от %1 до %2, а не «%3».")
                              .arg(estlab::MinVariant)
                              .arg(estlab::MaxVariant)
                              .arg(parser.value(variantOption));
            }
        }
        if (!refused.isEmpty()) {
            print(stderr, QStringLiteral("estlab: %1\n\n%2").arg(refused, parser.helpText()));
            return ExitUsage;
        }
        if (parser.isSet(help)) {
            print(stdout, parser.helpText());
            return 0;
        }
        if (parser.isSet(version)) {
            print(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                        QCoreApplication::applicationVersion()));
            return 0;
        }
        return -1;
    }
};

// --help and --version are answered before the window system is reached, so
// they work on a terminal without a display.
bool asksForTerminalAnswer(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        for (const char* name : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], name) == 0) return true;
        }
    }
    return false;
}

// The icon of the installed theme, else the one built into the program
// (a build folder or a moved installation), drawn at the theme's sizes.
QIcon programIcon() {
    QIcon icon = QIcon::fromTheme(QStringLiteral("estlab"));
    if (!icon.isNull()) return icon;
    QSvgRenderer drawing(QStringLiteral(":/estlab/estlab.svg"));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        drawing.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("estlab"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ESTLAB_VERSION));
    if (asksForTerminalAnswer(argc, argv)) {
        QCoreApplication terminal(argc, argv);
        estlab::InstallToolkitTranslations(terminal);
        CommandLine commandLine;
        return commandLine.answer(terminal.arguments());
    }

    QApplication app(argc, argv);
    std::optional<int> variant;
    {
        estlab::InstallToolkitTranslations(app);
        CommandLine commandLine;
        if (const int status = commandLine.answer(app.arguments()); status >= 0) return status;
        variant = commandLine.variant;
    }
    // The bench is laid out once, at the scale that fills the screen it starts on.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        estlab::SetBenchScale(estlab::BenchScaleFor(*screen));
    }
    estlab::ApplyProgramStyle(app);
    QGuiApplication::setWindowIcon(programIcon());
    // Lets the desktop match the windows with the menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("estlab"));

    const std::uint64_t seed = variant ? estlab::VariantSeed(*variant) : estlab::UniformRandom::clockSeed();
    estlab::Bench bench(estlab::FindCoefficientDir(estlab::ExecutableDir(argv[0])), seed, variant);
    bench.show();
    return app.exec();
}
