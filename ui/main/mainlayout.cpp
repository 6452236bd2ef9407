// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/mainlayout.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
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

#include "core/benchlayout.h"
#include "core/benchlists.h"
#include "core/numtext.h"
#include "core/state.h"
#include "ui/common/style.h"
#include "ui/main/readoutlabel.h"
#include "ui/platform/textfit.h"

namespace estlab {

namespace {

QColor layoutColour(Rgb c) { return QColor(c.r, c.g, c.b); }

const QColor kBackground = layoutColour(WindowColour);
const QColor kText = layoutColour(TextColour);
const QColor kPanel = layoutColour(PanelColour);
const QColor kScreen = layoutColour(ScreenColour);
const QColor kLine = layoutColour(LineColour);
const QColor kReadOut = layoutColour(ReadOutColour);

// The table of core/benchlayout.h, under the names this file uses.
using Kind = ControlKind;
using Control = LayoutControl;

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

}  // namespace

ReadOutLabel::ReadOutLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}
void ReadOutLabel::paintEvent(QPaintEvent*) {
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

QFont ReadOutLabel::withSize(double points) const {
    QFont f = font();
    f.setPointSizeF(points);
    return f;
}

double ReadOutLabel::margins() const { return width() - contentsRect().width() + indent() + 2; }

namespace {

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
            auto* label = c.kind == Kind::ReadOut ? new ReadOutLabel(text, parent) : new QLabel(text, parent);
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

// What a screen reader gets of a read-out: its caption as its name and its
// number as its value and its text (the toolkit's label would name it by
// its number and give no text).
class ReadOutAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadOutAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name: return widget()->accessibleName();
            case QAccessible::Value: return shown();
            default: return QAccessibleWidget::text(t);
        }
    }

    // Read-only text: the number as the bench shows it.
    QString text(int startOffset, int endOffset) const override {
        return shown().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    QString shown() const { return static_cast<const QLabel*>(widget())->text().trimmed(); }
};

// The true mean under the analyzer's screen: a node with no name, value or
// text, marked invisible, so that no screen reader reads the number.
class HiddenReadOutAccessible : public QAccessibleWidget {
public:
    explicit HiddenReadOutAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::NoRole) {}
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

QAccessibleInterface* readOutAccessible(const QString&, QObject* object) {
    auto* readOut = qobject_cast<ReadOutLabel*>(object);
    if (!readOut) return nullptr;
    if (readOut->objectName() == QLatin1String(HiddenReadoutName)) return new HiddenReadOutAccessible(readOut);
    return new ReadOutAccessible(readOut);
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
    // The lists by the captions of core/benchlayout.h, the read-outs by
    // those of core/readouts.h; a read-out's number is its value
    // (ReadOutAccessible).
    for (const LayoutCaption& pair : ControlCaptions) {
        auto* list = find<QComboBox>(root, pair.control);
        auto* label = find<QLabel>(root, pair.label);
        list->setAccessibleName(spokenCaption(label->text()));
        label->setBuddy(list);
    }
    for (const ReadoutRow& r : Readouts) {
        if (r.caption) find<QLabel>(root, r.name)->setAccessibleName(spokenCaption(find<QLabel>(root, r.caption)->text()));
    }
    // The toolkit finds a list's label among the list's siblings only; β's
    // lies in the frame beside its list, and moves beside it in the same
    // place on screen, just below the list.
    auto* betaLabel = find<QLabel>(root, CaptionLabelOf("ComBeta"));
    if (betaLabel->parentWidget() != c.betaList->parentWidget()) {
        const QPoint at = betaLabel->mapTo(c.betaList->parentWidget(), QPoint(0, 0));
        betaLabel->setParent(c.betaList->parentWidget());
        betaLabel->move(at);
        betaLabel->stackUnder(c.betaList);
        betaLabel->show();
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        button->setAccessibleName(spokenCaption(button->text()));
    }
    // A panel by its caption (the toolkit would name a panel inside another
    // by the outer one's caption).
    for (QGroupBox* panel : root->findChildren<QGroupBox*>()) panel->setAccessibleName(spokenCaption(panel->title()));
    // A display option is described by its small panel (core/benchlayout.h).
    for (QRadioButton* option : c.options()) {
        if (const char* panel = OptionPanelOf(option->objectName().toStdString())) {
            option->setAccessibleDescription(spokenCaption(find<QGroupBox>(root, panel)->title()));
        }
    }
    c.analyzerScreen->setAccessibleName(QStringLiteral("Экран анализатора"));
}

QKeySequence menuKeySequence(MenuKey key) {
    switch (key) {
        case MenuKey::None: return {};
        case MenuKey::CtrlT: return QKeySequence(Qt::CTRL | Qt::Key_T);
        case MenuKey::CtrlN: return QKeySequence(Qt::CTRL | Qt::Key_N);
        case MenuKey::F1: return QKeySequence(Qt::Key_F1);
        case MenuKey::StandardSave: return QKeySequence::Save;
        case MenuKey::StandardOpen: return QKeySequence::Open;
        case MenuKey::StandardPrint: return QKeySequence::Print;
    }
    return {};
}

// The menu bar from the table of core/benchlayout.h.
void buildMenus(QMainWindow& window, MainControls& c) {
    QMenuBar* bar = window.menuBar();
    for (const BenchMenu& m : BenchMenus) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(m.title));
        menu->setObjectName(QString::fromLatin1(m.name));
        for (const MenuItem& i : m.items) {
            if (!i.name) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromUtf8(i.text));
            a->setObjectName(QString::fromLatin1(i.name));
            a->setShortcut(menuKeySequence(i.key));
            a->setCheckable(i.checkable);
        }
    }
    const auto menu = [&](const char* name) { return bar->findChild<QMenu*>(QString::fromLatin1(name)); };
    const auto action = [&](const char* name) { return bar->findChild<QAction*>(QString::fromLatin1(name)); };
    c.tasksMenu = menu("menyZad");
    c.averagingTaskItem = action("menyYsred");
    c.stepTaskItem = action("menyC_K_O_time");
    c.nTaskItem = action("menyC_K_O_n");
    c.variantItem = action("menyVariant");
    c.saveJournalItem = action("menySaveJournal");
    c.openJournalItem = action("menyOpenJournal");
    c.restoreJournalItem = action("menyRestoreJournal");
    c.helpMenu = menu("mnyHelp");
    c.helpItem = action("menyHelp");
    c.aboutItem = action("menyAbout");
    c.manualItem = action("menyManual");
    c.printMenu = menu("menyPrint");
    c.printReportItem = action("menyPrintReport");
    c.saveReportItem = action("menySaveReport");
}

}  // namespace

MainControls BuildMainLayout(QMainWindow& window) {
    MainControls c;
    QAccessible::installFactory(readOutAccessible);

    window.setWindowTitle(QString::fromUtf8(BenchWindowTitle));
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
    for (const LayoutContainer& container : BenchContainers) {
        QWidget* parent = container.name ? find<QWidget>(c.client, container.name) : c.client;
        std::vector<QWidget*> made;
        for (const Control& control : container.controls) {
            QWidget* w = makeControl(control, parent, container.name == nullptr);
            made.push_back(w);
            if (TakesFocus(control.kind)) tabOrder.emplace_back(control.tab, w);
        }
        // Made in the table's stacking, raised in reading order: a screen
        // reader reads a container's children in the order they are stacked,
        // and the order keeps the stacking wherever two overlap.
        for (std::size_t index : ReadingOrder(container.controls)) made[index]->raise();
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
    for (const ReadoutRow& r : Readouts) c.*ReadOutLabels[static_cast<std::size_t>(r.id)] = find<QLabel>(root, r.name);
    c.studyButton = find<QPushButton>(root, "C_K_O_Command");
    c.averageButton = find<QPushButton>(root, "StartCommand");
    c.exitButton = find<QPushButton>(root, "ExitCommand");

    // The controls whose colours differ from their kind's (core/benchlayout.h).
    for (const ControlColour& own : ControlColours) {
        if (own.role == ColourRole::Text) {
            setColours(find<QLabel>(root, own.control), kPanel, layoutColour(own.colour));
        } else {
            QPalette field;
            field.setColor(QPalette::Base, layoutColour(own.colour));
            find<QWidget>(root, own.control)->setPalette(field);
        }
    }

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
    QPoint place(twips(BenchLeftTwips), twips(BenchTopTwips));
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
