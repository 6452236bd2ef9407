// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/mainlayout.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFont>
#include <QFontMetricsF>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/benchlists.h"
#include "core/numtext.h"
#include "core/state.h"
#include "ui/common/style.h"
#include "ui/platform/textfit.h"

namespace estlab {

namespace {

const QColor kBackground(0, 128, 128);  // teal of the window
const QColor kText(64, 0, 64);
const QColor kPanel(0, 192, 192);
const QColor kScreen(192, 192, 192);
const QColor kDarkBlueText(0, 0, 64);
const QColor kLine(0, 0, 255);
const QColor kReadOut(255, 255, 255);

enum class Kind {
    Panel,    // framed panel with a caption
    Frame,    // framed panel without a caption
    Button,
    Combo,    // editable text with a drop-down list
    Option,   // one of the thirteen display choices
    Check,
    Label,
    ReadOut,  // white label with a single border
    Picture,
    Line,     // blue, 2 pixels
};

constexpr int kNoTab = -1;

struct Control {
    const char* name;
    Kind kind;
    int left, top, width, height;  // twips in the container; a Line gives x1, y1, x2, y2
    const char* text;
    bool enabled;
    int tab;  // keyboard order; only controls that can take the focus use it
};

// Each container's controls in stacking order: the first listed lies above.

constexpr Control kWindow[] = {
    {"ExitCommand", Kind::Button, 9480, 7920, 2175, 375, "Выход", true, 33},
    {"FRM1Pic", Kind::Picture, 2040, 2520, 6030, 4200, "", true, 17},
    {"SSPanSignal", Kind::Panel, 390, 120, 3135, 1935, "Генератор сигналов", true, 0},
    {"SSPanYsred", Kind::Panel, 8400, 120, 3285, 2295, "Усреднитель", true, 2},
    {"SSPanAnalis", Kind::Panel, 360, 2160, 7935, 5655, "Анализатор", true, 4},
    {"SSPanValue", Kind::Panel, 8520, 4275, 3285, 3645, "Оценки", true, 8},
    {"C_K_O_Command", Kind::Button, 360, 7920, 2415, 375, "Вычисление с.к.о.", true, 36},
    {"Line3", Kind::Line, 10200, 2400, 10200, 4440, "", true, kNoTab},
    {"StartCommand", Kind::Button, 4680, 7920, 2655, 405, "Усреднение", true, 14},
    {"Line1", Kind::Line, 3480, 1200, 8400, 1200, "", true, kNoTab},
};

constexpr Control kSignalPanel[] = {
    {"BtnSignal", Kind::Button, 960, 1440, 1215, 255, "Запуск", true, 43},
    {"ComTkorr", Kind::Combo, 2040, 960, 855, 315, CorrelationTimeList.startUpText, true, 16},
    {"ComSignal", Kind::Combo, 1080, 480, 1815, 315, SignalKindItems[0].text, false, 1},
    {"Label8", Kind::Label, 360, 480, 615, 255, "Вид :", true, kNoTab},
    {"Label7", Kind::Label, 360, 960, 1575, 255, "Время корелляции :", true, kNoTab},
};

constexpr Control kAveragerPanel[] = {
    {"ComBeta", Kind::Combo, 2280, 1800, 645, 315, BetaList.startUpText, true, 25},
    {"ComM", Kind::Combo, 2280, 840, 645, 315, MList.startUpText, true, 15},
    {"ComTysred", Kind::Combo, 2280, 1320, 645, 315, StepList.startUpText, true, 7},
    {"ComN", Kind::Combo, 2280, 360, 645, 315, NList.startUpText, true, 3},
    {"SSPanel2", Kind::Frame, 75, 1710, 3135, 510, "", true, 47},
    {"Label6", Kind::Label, 360, 1320, 1815, 255, "Время меж отсчетами :", true, kNoTab},
    {"Label2", Kind::Label, 360, 840, 1695, 255, "Кол-во реализаций M:", true, kNoTab},
    {"Label1", Kind::Label, 360, 380, 1575, 255, "Кол-во отсчетов N:", true, kNoTab},
};

constexpr Control kConfidenceFrame[] = {
    {"Label5", Kind::Label, 250, 120, 1815, 255, "Доверит.вер-ность:", true, kNoTab},
};

// The option buttons lie directly in the analyzer panel; the four small
// panels are frames drawn behind them.
constexpr Control kAnalyzerPanel[] = {
    {"Option2", Kind::Option, 240, 3990, 1125, 255, "3 * C.K.O.", false, 59},
    {"Option1", Kind::Option, 240, 3690, 1095, 255, "2 * C.K.O.", false, 58},
    {"OptSigYsr", Kind::Option, 240, 1140, 1095, 255, "Усреднен.", false, 56},
    {"OptSpecSR", Kind::Option, 240, 2310, 1095, 375, "Усреднен.", false, 50},
    {"OptGisExp", Kind::Option, 240, 3390, 1110, 255, "1 * C.K.O.", false, 42},
    {"OptYsred", Kind::Option, 240, 4425, 1095, 375, "Среднее", false, 32},
    {"OptS_K_O", Kind::Option, 240, 4800, 975, 255, "С.К.О.", false, 30},
    {"OptGistoGR", Kind::Option, 240, 3105, 1190, 255, "Дов.интер.", false, 29},
    {"OptDisper", Kind::Option, 3120, 3600, 1215, 255, "Дисперсия", false, 21},
    {"SbrCommand", Kind::Button, 3960, 4725, 1095, 255, "Сброс", true, 20},
    {"Check1", Kind::Check, 3000, 5100, 3015, 255, "Отображать несколько графиков", true, 19},
    {"OptTrust", Kind::Option, 5040, 3120, 1575, 405, "Доверительн. интервал", false, 13},
    {"OptProbab", Kind::Option, 2475, 3150, 1230, 555, "Вероятност.распредел.", false, 12},
    {"OptSpectr", Kind::Option, 240, 2025, 1215, 315, "Исходного", true, 6},
    {"OptSignal", Kind::Option, 240, 885, 1245, 195, "Исходного", true, 5},
    {"SSPanGistogr", Kind::Panel, 120, 2760, 1425, 1605, "Гистограммы", true, 41},
    {"SSPanel1", Kind::Frame, 120, 4365, 1425, 825, "", true, 44},
    {"SSPanel3", Kind::Panel, 120, 1545, 1425, 1215, "Спектры сигналов", true, 49},
    {"SSPanel4", Kind::Panel, 120, 345, 1425, 1185, "Реализации сигналов", true, 57},
    {"Label21", Kind::ReadOut, 6000, 4080, 855, 255, "", true, kNoTab},
};

constexpr Control kValuesPanel[] = {
    {"Label20", Kind::Label, 120, 3330, 1935, 255, "Гистограмма Y :", true, kNoTab},
    {"Label19", Kind::Label, 240, 3000, 1935, 255, "Гистограмма Х :", true, kNoTab},
    {"Label18", Kind::ReadOut, 2280, 3330, 645, 255, ReadoutStartText, true, kNoTab},
    {"Label3", Kind::ReadOut, 2310, 3000, 645, 255, ReadoutStartText, true, kNoTab},
    {"Label17", Kind::Label, 240, 1200, 1935, 255, "Доверит.интервал I :", true, kNoTab},
    {"Label16", Kind::ReadOut, 2310, 1200, 645, 255, ReadoutStartText, true, kNoTab},
    {"Label15", Kind::Label, 240, 2640, 1935, 255, "Кол-во точек в графике :", true, kNoTab},
    {"Label14", Kind::ReadOut, 2310, 2640, 645, 255, ReadoutStartText, true, kNoTab},
    {"Label13", Kind::Label, 240, 840, 1815, 255, "Оценка дисперсии D :", true, kNoTab},
    {"Label12", Kind::ReadOut, 2310, 840, 645, 255, ReadoutStartText, true, kNoTab},
    {"Label11", Kind::Label, 240, 2280, 1815, 255, "Кол-во зеленых (%) :", true, kNoTab},
    {"Label10", Kind::ReadOut, 2310, 2280, 645, 255, ReadoutStartText, true, kNoTab},
    {"Label9", Kind::Label, 240, 1560, 1335, 255, "С.К.О. оценки :", true, kNoTab},
    {"Label4", Kind::Label, 240, 1920, 1815, 255, "Диспер. дисперсии :", true, kNoTab},
    {"FRM1Label8", Kind::Label, 240, 480, 1935, 255, "Оценка среднего <Xo>:", true, kNoTab},
    {"FRM1Label7", Kind::ReadOut, 2310, 1560, 645, 255, ReadoutStartText, true, kNoTab},
    {"FRM1Label6", Kind::ReadOut, 2310, 1890, 645, 255, ReadoutStartText, true, kNoTab},
    {"FRM1Label4", Kind::ReadOut, 2310, 480, 645, 255, ReadoutStartText, true, kNoTab},
};

// A bevelled panel whose caption sits at the top and wraps onto a second
// line when the panel is narrow.
class CaptionPanel : public QGroupBox {
public:
    CaptionPanel(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        qDrawShadePanel(&painter, rect(), palette(), false, 1);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(3, 2, -3, -2), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         title());
    }
};

// Every display choice is a stop of the Tab key, in the keyboard order of
// the window; the arrow keys still move within the group.
class OptionButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void focusInEvent(QFocusEvent* event) override {
        QRadioButton::focusInEvent(event);
        if (group()) {
            for (QAbstractButton* button : group()->buttons()) button->setFocusPolicy(Qt::StrongFocus);
        }
    }
};

// A read-out: a white label with a single border whose number is always
// shown whole. A long number (15 digits) first takes a somewhat smaller
// font, then the box grows to the right into the free edge of its panel,
// and only then does the font get smaller still. A short number puts the box
// back to its own width.
class ReadOut : public QLabel {
public:
    ReadOut(const QString& text, QWidget* parent) : QLabel(text, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const QString shown = text();
        const double readable = font().pointSizeF() * 0.8;
        if (designWidth_ == 0) designWidth_ = width();
        // Widths of the box for the text at the readable size, and at most.
        const double needed = QFontMetricsF(withSize(readable)).horizontalAdvance(shown) + margins();
        const int widest = parentWidget() ? parentWidget()->width() - x() - 4 : width();
        const int wanted = std::clamp(static_cast<int>(std::ceil(needed)), designWidth_, std::max(designWidth_, widest));
        if (wanted != width()) {
            // Not while painting: the next paint shows the new width.
            QMetaObject::invokeMethod(this, [this, wanted] { resize(wanted, height()); }, Qt::QueuedConnection);
        }

        QPainter painter(this);
        drawFrame(&painter);
        const QRect room = contentsRect().adjusted(indent(), 0, -1, 0);
        painter.setFont(FontToFit(font(), shown, room.width()));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

private:
    QFont withSize(double points) const {
        QFont f = font();
        f.setPointSizeF(points);
        return f;
    }
    // Frame and text margins across the box.
    double margins() const { return width() - contentsRect().width() + indent() + 2; }

    int designWidth_ = 0;
};

struct Container {
    const char* name;  // nullptr: the client area of the window
    std::span<const Control> controls;
};

// Built in this order, so that every container exists before its controls.
const Container kContainers[] = {
    {nullptr, kWindow},
    {"SSPanSignal", kSignalPanel},
    {"SSPanYsred", kAveragerPanel},
    {"SSPanel2", kConfidenceFrame},
    {"SSPanAnalis", kAnalyzerPanel},
    {"SSPanValue", kValuesPanel},
};

// Sets only the given roles, so that the others still come from the parent.
// The text colour is that of an enabled control: a disabled one keeps the
// toolkit's own disabled colour, so that it looks disabled.
void setColours(QWidget* w, std::optional<QColor> background, std::optional<QColor> text) {
    QPalette p;
    if (background) {
        p.setColor(QPalette::Window, *background);
        w->setAutoFillBackground(true);
    }
    if (text) {
        p.setColor(QPalette::Active, QPalette::WindowText, *text);
        p.setColor(QPalette::Inactive, QPalette::WindowText, *text);
    }
    w->setPalette(p);
}

// A list of the bench. Its open list shows the value in the field: the item
// of the same value (" 16" is the item "16") is current, highlighted and
// scrolled to, while the box's own current item stays as it was until an
// item is chosen.
class BenchListBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    void showPopup() override {
        QComboBox::showPopup();
        const int item = itemOfShownValue();
        if (item < 0) return;
        const QModelIndex index = model()->index(item, modelColumn(), rootModelIndex());
        view()->setCurrentIndex(index);
        view()->scrollTo(index);
    }

private:
    int itemOfShownValue() const {
        const QString shown = currentText().trimmed();
        const std::optional<double> value = parseNumber(shown.toStdString());
        for (int i = 0; i < count(); ++i) {
            const QString item = itemText(i).trimmed();
            if (item == shown) return i;
            if (value && parseNumber(item.toStdString()) == value) return i;
        }
        return -1;
    }
};

QComboBox* makeList(const QString& text, QWidget* parent) {
    auto* box = new BenchListBox(parent);
    // The narrow fields show five digits whole ("15360", not "5360") in the
    // condensed face the read-outs use.
    QFont narrow = box->font();
    narrow.setFamily(QStringLiteral("DejaVu Sans Condensed"));
    narrow.setStretch(QFont::Condensed);
    box->setFont(narrow);
    box->setEditable(true);
    // Typed text stays exactly as typed: nothing is completed or inserted,
    // and Enter does not look the text up among the items.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setDuplicatesEnabled(true);
    box->setCompleter(nullptr);
    // An item counts as chosen only when it is picked from the list, not
    // when the box is left with a text that happens to equal an item.
    QObject::disconnect(box->lineEdit(), SIGNAL(editingFinished()), box, nullptr);
    box->setEditText(text);
    return box;
}

QWidget* makeControl(const Control& c, QWidget* parent, bool topLevelPanel) {
    const QString text = QString::fromUtf8(c.text);
    QWidget* w = nullptr;
    switch (c.kind) {
        case Kind::Panel: {
            auto* box = new CaptionPanel(text, parent);
            // The four instruments have captions in the button-text colour,
            // the small frames of the analyzer in the window's text colour.
            setColours(box, kPanel,
                       topLevelPanel ? QApplication::palette().color(QPalette::ButtonText) : kText);
            w = box;
            break;
        }
        case Kind::Frame: {
            auto* frame = new QFrame(parent);
            frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
            frame->setLineWidth(1);
            setColours(frame, kPanel, std::nullopt);
            w = frame;
            break;
        }
        case Kind::Button: {
            auto* button = new QPushButton(text, parent);
            button->setAutoDefault(false);
            w = button;
            break;
        }
        case Kind::Combo:
            w = makeList(text, parent);
            break;
        case Kind::Option:
            w = new OptionButton(text, parent);
            setColours(w, std::nullopt, kText);
            break;
        case Kind::Check:
            w = new QCheckBox(text, parent);
            setColours(w, std::nullopt, kText);
            break;
        case Kind::Label:
        case Kind::ReadOut: {
            auto* label = c.kind == Kind::ReadOut ? new ReadOut(text, parent) : new QLabel(text, parent);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            if (c.kind == Kind::ReadOut) {
                label->setFrameStyle(QFrame::Box | QFrame::Plain);
                label->setLineWidth(1);
                // A margin of the text inside the frame; contents margins
                // would take the place of the frame's own and hide three of
                // its sides.
                label->setIndent(1);
                setColours(label, kReadOut, kText);
                // Seven significant digits must fit the narrow boxes.
                QFont narrow = label->font();
                narrow.setFamily(QStringLiteral("DejaVu Sans Condensed"));
                narrow.setStretch(QFont::Condensed);
                label->setFont(narrow);
            } else {
                setColours(label, kPanel, kText);
            }
            w = label;
            break;
        }
        case Kind::Picture: {
            auto* picture = new QFrame(parent);
            picture->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            picture->setFocusPolicy(Qt::StrongFocus);
            setColours(picture, kScreen, std::nullopt);
            w = picture;
            break;
        }
        case Kind::Line: {
            auto* line = new QFrame(parent);
            setColours(line, kLine, std::nullopt);
            w = line;
            break;
        }
    }
    w->setObjectName(QString::fromLatin1(c.name));
    if (c.kind == Kind::Line) {
        const int x1 = twips(c.left), y1 = twips(c.top), x2 = twips(c.width), y2 = twips(c.height);
        if (y1 == y2) {
            w->setGeometry(QRect(x1, y1 - 1, x2 - x1, 2));
        } else {
            w->setGeometry(QRect(x1 - 1, y1, 2, y2 - y1));
        }
    } else {
        w->setGeometry(twipRect(c.left, c.top, c.width, c.height));
    }
    w->setEnabled(c.enabled);
    return w;
}

bool takesFocus(Kind k) {
    return k == Kind::Button || k == Kind::Combo || k == Kind::Option || k == Kind::Check ||
           k == Kind::Picture;
}

template <typename T>
T* find(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    Q_ASSERT(w);
    return w;
}

// A caption as a screen reader speaks it: without the colon after it.
QString spokenCaption(QString caption) {
    caption = caption.trimmed();
    while (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
    return caption.trimmed();
}

// Every control that takes the focus gets its caption as its accessible
// name, so that a screen reader reads the bench: a button, option or check
// box its own text, a list the label beside it (which is also its buddy),
// the analyzer's screen its panel. An option also says in which panel it
// lies: two of them are «Исходного» and two «Усреднен.».
void nameControls(QWidget* root, const MainControls& c) {
    const std::pair<QComboBox*, const char*> listCaptions[] = {
        {c.kindList, "Label8"}, {c.correlationTimeList, "Label7"}, {c.nList, "Label1"},
        {c.mList, "Label2"},      {c.stepList, "Label6"}, {c.betaList, "Label5"},
    };
    for (const auto& [list, labelName] : listCaptions) {
        auto* label = find<QLabel>(root, labelName);
        label->setBuddy(list);
        list->setAccessibleName(spokenCaption(label->text()));
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        button->setAccessibleName(spokenCaption(button->text()));
    }
    const QWidget* analyzer = find<QWidget>(root, "SSPanAnalis");
    for (QRadioButton* option : c.options()) {
        for (const QGroupBox* panel : analyzer->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
            if (panel->geometry().contains(option->geometry().center())) {
                option->setAccessibleDescription(spokenCaption(panel->title()));
            }
        }
    }
    c.analyzerScreen->setAccessibleName(QStringLiteral("Экран анализатора"));
}

void buildMenus(QMainWindow& window, MainControls& c) {
    auto item = [](QMenu* menu, const char* name, const char* text, QKeySequence key) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        return a;
    };
    QMenuBar* bar = window.menuBar();

    c.tasksMenu = bar->addMenu(QStringLiteral("Задания"));
    c.tasksMenu->setObjectName(QStringLiteral("menyZad"));
    c.averagingTaskItem = item(c.tasksMenu, "menyYsred", "Усреднение", {});
    c.stepTaskItem = item(c.tasksMenu, "menyC_K_O_time", "Зависимость С.К.О. от _t",
                            QKeySequence(Qt::CTRL | Qt::Key_T));
    c.nTaskItem = item(c.tasksMenu, "menyC_K_O_n", "Зависимость С.К.О. от N",
                         QKeySequence(Qt::CTRL | Qt::Key_N));
    for (QAction* task : {c.averagingTaskItem, c.stepTaskItem, c.nTaskItem}) task->setCheckable(true);
    // Below the tasks: the lab's variant, which starts the experiment anew.
    c.tasksMenu->addSeparator();
    c.variantItem = item(c.tasksMenu, "menyVariant", "Вариант…", {});
    // The experiment kept as a journal: saved, opened, or brought back after
    // the bench was closed.
    c.tasksMenu->addSeparator();
    c.saveJournalItem = item(c.tasksMenu, "menySaveJournal", "Сохранить опыт…", QKeySequence::Save);
    c.openJournalItem = item(c.tasksMenu, "menyOpenJournal", "Открыть опыт…", QKeySequence::Open);
    c.restoreJournalItem = item(c.tasksMenu, "menyRestoreJournal", "Вернуть последний опыт", {});

    c.helpMenu = bar->addMenu(QStringLiteral("Справка"));
    c.helpMenu->setObjectName(QStringLiteral("mnyHelp"));
    c.helpItem = item(c.helpMenu, "menyHelp", "Помощь", QKeySequence(Qt::Key_F1));
    c.aboutItem = item(c.helpMenu, "menyAbout", "О программе", {});
    c.helpMenu->addSeparator();
    c.manualItem = item(c.helpMenu, "menyManual", "Методические указания", {});

    c.printMenu = bar->addMenu(QStringLiteral("Печать"));
    c.printMenu->setObjectName(QStringLiteral("menyPrint"));
    c.printReportItem = item(c.printMenu, "menyPrintReport", "Печать отчёта…", QKeySequence::Print);
    c.saveReportItem = item(c.printMenu, "menySaveReport", "Сохранить отчёт в PDF…", {});
}

}  // namespace

MainControls BuildMainLayout(QMainWindow& window) {
    MainControls c;

    window.setWindowTitle(
        QStringLiteral("ЛАБОРАТОРНАЯ РАБОТА ПО ОЦЕНИВАНИЮ ПАРАМЕТРОВ СЛУЧАЙНОГО ПРОЦЕССА"));
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
    // The window opens maximised, and the controls keep their places
    // whatever its size.

    c.client = new QWidget(&window);
    c.client->setObjectName(QStringLiteral("client"));
    setColours(c.client, kBackground, kText);
    // On a screen too small for the bench the client area scrolls; the
    // controls keep their places inside it.
    c.scroll = new QScrollArea(&window);
    c.scroll->setObjectName(QStringLiteral("clientScroll"));
    c.scroll->setFrameShape(QFrame::NoFrame);
    c.scroll->setFocusPolicy(Qt::NoFocus);
    c.scroll->setWidgetResizable(true);
    c.scroll->setWidget(c.client);
    window.setCentralWidget(c.scroll);

    std::vector<std::pair<int, QWidget*>> tabOrder;
    for (const Container& container : kContainers) {
        QWidget* parent = container.name ? find<QWidget>(c.client, container.name) : c.client;
        std::vector<QWidget*> made;
        for (const Control& control : container.controls) {
            QWidget* w = makeControl(control, parent, container.name == nullptr);
            made.push_back(w);
            if (takesFocus(control.kind)) tabOrder.emplace_back(control.tab, w);
        }
        for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->raise();
    }

    std::stable_sort(tabOrder.begin(), tabOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    }

    QWidget* root = c.client;
    c.analyzerScreen = find<QFrame>(root, "FRM1Pic");
    c.kindList = find<QComboBox>(root, "ComSignal");
    c.correlationTimeList = find<QComboBox>(root, "ComTkorr");
    c.generateButton = find<QPushButton>(root, "BtnSignal");
    c.nList = find<QComboBox>(root, "ComN");
    c.mList = find<QComboBox>(root, "ComM");
    c.stepList = find<QComboBox>(root, "ComTysred");
    c.betaList = find<QComboBox>(root, "ComBeta");
    c.signalOption = find<QRadioButton>(root, "OptSignal");
    c.spectrumOption = find<QRadioButton>(root, "OptSpectr");
    c.distributionOption = find<QRadioButton>(root, "OptProbab");
    c.varianceOption = find<QRadioButton>(root, "OptDisper");
    c.confidenceOption = find<QRadioButton>(root, "OptTrust");
    c.coverageConfidenceOption = find<QRadioButton>(root, "OptGistoGR");
    c.spreadOption = find<QRadioButton>(root, "OptS_K_O");
    c.meanOption = find<QRadioButton>(root, "OptYsred");
    c.coverage1Option = find<QRadioButton>(root, "OptGisExp");
    c.averagedSpectrumOption = find<QRadioButton>(root, "OptSpecSR");
    c.averagedSignalOption = find<QRadioButton>(root, "OptSigYsr");
    c.coverage2Option = find<QRadioButton>(root, "Option1");
    c.coverage3Option = find<QRadioButton>(root, "Option2");
    c.severalCurvesCheck = find<QCheckBox>(root, "Check1");
    c.resetButton = find<QPushButton>(root, "SbrCommand");
    c.trueMeanReadout = find<QLabel>(root, "Label21");
    c.meanReadout = find<QLabel>(root, "FRM1Label4");
    c.varianceReadout = find<QLabel>(root, "Label12");
    c.halfWidthReadout = find<QLabel>(root, "Label16");
    c.skoReadout = find<QLabel>(root, "FRM1Label7");
    c.varianceOfVarianceReadout = find<QLabel>(root, "FRM1Label6");
    c.coveredShareReadout = find<QLabel>(root, "Label10");
    c.pointsReadout = find<QLabel>(root, "Label14");
    c.cursorReadout = find<QLabel>(root, "Label3");
    c.binCountReadout = find<QLabel>(root, "Label18");
    c.studyButton = find<QPushButton>(root, "C_K_O_Command");
    c.averageButton = find<QPushButton>(root, "StartCommand");
    c.exitButton = find<QPushButton>(root, "ExitCommand");

    setColours(find<QLabel>(root, "Label19"), kPanel, kDarkBlueText);
    QPalette white;
    white.setColor(QPalette::Base, Qt::white);
    c.nList->setPalette(white);

    c.displayGroup = new QButtonGroup(&window);
    c.displayGroup->setObjectName(QStringLiteral("displayGroup"));
    c.displayGroup->setExclusive(true);
    for (QRadioButton* option : c.options()) c.displayGroup->addButton(option);

    nameControls(root, c);
    buildMenus(window, c);
    // The bench: the client area with every control in it and a margin.
    // The normal state shows all of it under the menu bar, so that the
    // bottom row of commands still shows when the window is restored.
    const QSize bench(twips(BenchWidthTwips), twips(BenchHeightTwips));
    c.client->setMinimumSize(bench);
    window.resize(bench.width(), bench.height() + window.menuBar()->sizeHint().height());
    // Its place, moved up and left as far as needed for the frame to stay
    // on the screen: a bench scaled to fill the screen is nearly as tall.
    QPoint place(twips(165), twips(1125));
    if (const QScreen* screen = window.screen()) {
        const QRect free = screen->availableGeometry();
        const QSize outer = window.size() + WindowDecorationAllowance();
        place.setX(std::max(free.left(), std::min(place.x(), free.right() + 1 - outer.width())));
        place.setY(std::max(free.top(), std::min(place.y(), free.bottom() + 1 - outer.height())));
    }
    window.move(place);
    return c;
}

}  // namespace estlab
