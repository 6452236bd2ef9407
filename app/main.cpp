// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>

#include <cstdio>
#include <unistd.h>
#include <utility>
#include <filesystem>
#include <vector>
#include <optional>

#include "core/datadir.h"
#include "core/session.h"
#include "ui/main/bench.h"
#include "core/dsp/random.h"
#include "ui/common/style.h"

namespace {

constexpr int ExitUsage = 64;
constexpr int ExitNoWindow = 69;  // no window system the bench can open on
constexpr int ExitOutput = 74;    // the answer could not be written

bool print(std::FILE* stream, const QString& text) {
    const bool put = std::fputs(text.toLocal8Bit().constData(), stream) >= 0;
    return std::fflush(stream) == 0 && put && !std::ferror(stream);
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
        QString answer;
        if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
            answer = parser.helpText();
        } else if (parser.isSet(version)) {
            answer = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                   QCoreApplication::applicationVersion());
        } else {
            return -1;
        }
        if (print(stdout, answer)) return 0;
        print(stderr, QStringLiteral("estlab: standard output could not be written\n"));
        return ExitOutput;
    }
};

// The toolkit's own options (qt's -platform, -display, -style …) and
// whether each takes a value; the window's application takes them, the first
// reading of the command line passes over them.
bool isToolkitOption(const QString& argument, bool& takesValue) {
    static const char* const valued[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                         "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                         "display", "geometry", "style", "stylesheet", "title", "visual",
                                         "name", "fn", "font", "bg", "background", "fg", "foreground",
                                         "btn", "button", "im", "inputstyle", "ncols", "qmljsdebugger"};
    static const char* const single[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "cmap"};
    if (!argument.startsWith(QLatin1Char('-')) || argument == QStringLiteral("-") || argument == QStringLiteral("--")) {
        return false;
    }
    QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
    const bool withValue = name.contains(QLatin1Char('='));
    name = name.section(QLatin1Char('='), 0, 0);
    for (const char* v : valued) {
        if (name == QLatin1String(v)) {
            takesValue = !withValue;
            return true;
        }
    }
    for (const char* v : single) {
        if (name == QLatin1String(v) && !withValue) {
            takesValue = false;
            return true;
        }
    }
    return false;
}

// The arguments without the toolkit's own options and their values.
QStringList programArguments(const QStringList& arguments) {
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        bool takesValue = false;
        if (i > 0 && isToolkitOption(arguments[i], takesValue)) {
            if (takesValue) ++i;
            continue;
        }
        kept << arguments[i];
    }
    return kept;
}

// The platform the command line or the environment asks the toolkit for
// ("-platform NAME", as the toolkit reads it: not "-platform=NAME"); empty
// for its default.
QString requestedPlatform(int argc, char* argv[]) {
    for (int i = 1; i + 1 < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QStringLiteral("-platform") || argument == QStringLiteral("--platform")) {
            return QString::fromLocal8Bit(argv[i + 1]);
        }
    }
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

// Why the window cannot open, from what the toolkit said when no platform
// plugin started (its fatal message, which would end the program with
// abort()).
QString noWindowText(const QString& platform, const QString& toolkitSaid) {
    const QString display = qEnvironmentVariable("DISPLAY");
    const bool x11 = platform.isEmpty() || platform.startsWith(QStringLiteral("xcb"));
    QString why;
    if (x11 && display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        why = QStringLiteral("нет дисплея (переменная DISPLAY не задана)");
    } else if (x11 && !display.isEmpty()) {
        why = QStringLiteral("нет связи с дисплеем «%1»").arg(display);
    } else {
        why = QStringLiteral("графическая платформа «%1» не запускается").arg(platform);
    }
    QString text = QStringLiteral("estlab: окно установки не открыть: %1.\n").arg(why);
    static const QString listed = QStringLiteral("Available platform plugins are: ");
    if (const qsizetype at = toolkitSaid.indexOf(listed); at >= 0) {
        QString plugins = toolkitSaid.mid(at + listed.size()).trimmed();
        if (plugins.endsWith(QLatin1Char('.'))) plugins.chop(1);
        text += QStringLiteral("estlab: платформы, которые есть: %1.\n").arg(plugins);
    }
    return text + QStringLiteral("estlab: окну нужен графический сеанс; без окна вычисления установки "
                                 "выполняет estlab-cli (estlab-cli --help).\n");
}

// While the window's application is made: the toolkit's fatal message then
// means that no platform could start; the program says why and exits with
// its own status instead of aborting. Other messages go on as before.
class PlatformStartGuard {
public:
    explicit PlatformStartGuard(QString platform) {
        platform_ = std::move(platform);
        previous_ = qInstallMessageHandler(&PlatformStartGuard::handle);
    }
    ~PlatformStartGuard() { qInstallMessageHandler(previous_); }
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg) {
            print(stderr, noWindowText(platform_, text));
            ::_exit(ExitNoWindow);
        }
        if (previous_) {
            previous_(type, context, text);
        } else {
            print(stderr, qFormatLogMessage(type, context, text) + QLatin1Char('\n'));
        }
    }

    static inline QString platform_;
    static inline QtMessageHandler previous_ = nullptr;
};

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
    // The command line is answered or refused before the window system is
    // reached, so that works on a terminal without a display.
    {
        QCoreApplication terminal(argc, argv);
        estlab::InstallToolkitTranslations(terminal);
        CommandLine commandLine;
        if (const int status = commandLine.answer(programArguments(terminal.arguments())); status >= 0) {
            return status;
        }
    }

    std::optional<PlatformStartGuard> guard(std::in_place, requestedPlatform(argc, argv));
    QApplication app(argc, argv);
    guard.reset();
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
    std::vector<std::filesystem::path> searched;  // when no folder held a file
    const std::filesystem::path coefficientDir =
        estlab::FindCoefficientDir(estlab::ExecutableDir(argv[0]), &searched);
    if (!searched.empty()) {
        QString folders;
        for (const std::filesystem::path& dir : searched) {
            folders += (folders.isEmpty() ? QStringLiteral(" '") : QStringLiteral(", '")) +
                       QString::fromStdString(dir.lexically_normal().string()) + QLatin1Char('\'');
        }
        print(stderr, QStringLiteral("estlab: no coefficient files in the folders searched:%1\n").arg(folders));
    }
    estlab::Bench bench(coefficientDir, seed, variant);
    bench.show();
    return app.exec();
}
