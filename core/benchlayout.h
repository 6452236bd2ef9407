// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's layout as data, without Qt: every control with its
// object name, kind, place in twips in its container, text, enabled state
// and keyboard order, the containers in the order they are built and each
// one's stacking order, the colours, the menus, and the rule that scales
// twips to pixels. The desktop's window (ui/main/mainlayout.cpp) builds
// itself from it, and a second front end (the browser edition) reads the
// same table, so both show one bench.

#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/benchlists.h"
#include "core/coveragepicture.h"
#include "core/readouts.h"

namespace estlab {

// ---------------------------------------------------------------- scale

// Places and sizes are twips (1/1440 inch). The design is 15 twips a
// logical pixel and a 7-point font; a bench scaled by a factor shows
// everything that much larger, places rounded to whole pixels and the font
// set in points.
inline constexpr double DesignTwipsPerPixel = 15.0;
inline constexpr double DesignPointSize = 7.0;

// The bench in twips: the client area of the main window's normal state
// with every control in it and a margin beyond the last ones.
inline constexpr int BenchWidthTwips = 11985;
inline constexpr int BenchHeightTwips = 8385;

// The scale a bench is shown at: the screen's logical DPI over 96 and the
// factor beyond it that fills the screen.
struct BenchScale {
    double dpi = 1;
    double fill = 1;
    double total() const { return dpi * fill; }
};

// Twips per logical pixel at a total scale.
inline double TwipsPerPixelAt(double totalScale) { return DesignTwipsPerPixel / totalScale; }
// Twips to logical pixels at a total scale, rounded to the nearest pixel.
inline int TwipsToPixelsAt(int twips, double totalScale) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / TwipsPerPixelAt(totalScale)));
}

// What a window adds around the bench's client area, in logical pixels at
// the designed size: the side frames across and the title bar down keep
// their size at any scale, the menu bar grows with the font.
struct BenchFrame {
    double frameWidth = 0;
    double titleHeight = 0;
    double menuHeight = 0;
};
// The desktop's window, as the scale reckons it.
inline constexpr BenchFrame DesktopFrame{8, 32, 20};

// The scale at which the bench fills an area of `availableWidth` x
// `availableHeight` logical pixels at `logicalDpi` dots per inch: the DPI
// over 96 (never below 1), and beyond that the largest factor in steps of
// 0,05 up to 1,5 and of 0,5 from there (never below 1) at which the bench
// with `frame` fits.
BenchScale BenchScaleToFit(double availableWidth, double availableHeight, double logicalDpi,
                           const BenchFrame& frame = DesktopFrame);

// ---------------------------------------------------------------- colours

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// The bench's colours, by role.
inline constexpr Rgb WindowColour{0, 128, 128};     // the client area (teal)
inline constexpr Rgb TextColour{64, 0, 64};         // the window's text, options, check box, labels
inline constexpr Rgb PanelColour{0, 192, 192};      // panels, frames, labels' background
inline constexpr Rgb ScreenColour{192, 192, 192};   // the analyzer's screen (FRM1Pic)
inline constexpr Rgb DarkBlueTextColour{0, 0, 64};  // Label19's text
inline constexpr Rgb LineColour{0, 0, 255};         // Line1, Line3 (2 pixels wide)
inline constexpr Rgb ReadOutColour{255, 255, 255};  // the read-outs' background
inline constexpr Rgb NListBaseColour{255, 255, 255};  // ComN's field
inline constexpr Rgb FocusColour{0, 0, 0};          // the keyboard focus frame
// The four instruments' captions take the toolkit's button-text colour;
// the analyzer's small panels have TextColour.

// A colour a control takes beyond those of its kind: a label's text, or a
// list's field.
enum class ColourRole { Text, Field };
struct ControlColour {
    const char* control;  // the object name
    ColourRole role;
    Rgb colour;
};
inline constexpr ControlColour ControlColours[] = {
    {"Label19", ColourRole::Text, DarkBlueTextColour},
    {"ComN", ColourRole::Field, NListBaseColour},
};

// The 16-colour palette's colours the coverage picture uses.
constexpr Rgb PaletteRgb(PaletteColour c) {
    switch (c) {
        case PaletteColour::Black: return {0, 0, 0};
        case PaletteColour::Blue: return {0, 0, 128};
        case PaletteColour::Green: return {0, 128, 0};
        case PaletteColour::LightCyan: return {0, 255, 255};
        case PaletteColour::LightRed: return {255, 0, 0};
    }
    return {0, 0, 0};
}

// ---------------------------------------------------------------- controls

enum class ControlKind {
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

inline constexpr int NoTab = -1;

struct LayoutControl {
    const char* name;  // the object name
    ControlKind kind;
    int left, top, width, height;  // twips in the container; a Line gives x1, y1, x2, y2
    const char* text;              // UTF-8
    bool enabled;
    int tab;  // keyboard order; only controls that can take the focus use it
};

// Whether a control of this kind takes the keyboard focus (and so has a
// place in the keyboard order).
constexpr bool TakesFocus(ControlKind k) {
    return k == ControlKind::Button || k == ControlKind::Combo || k == ControlKind::Option ||
           k == ControlKind::Check || k == ControlKind::Picture;
}

// Each container's controls in stacking order: the first listed lies above.

inline constexpr LayoutControl WindowControls[] = {
    {"ExitCommand", ControlKind::Button, 9480, 7920, 2175, 375, "Выход", true, 33},
    {"FRM1Pic", ControlKind::Picture, 2040, 2520, 6030, 4200, "", true, 17},
    {"SSPanSignal", ControlKind::Panel, 390, 120, 3135, 1935, "Генератор сигналов", true, 0},
    {"SSPanYsred", ControlKind::Panel, 8400, 120, 3285, 2295, "Усреднитель", true, 2},
    {"SSPanAnalis", ControlKind::Panel, 360, 2160, 7935, 5655, "Анализатор", true, 4},
    {"SSPanValue", ControlKind::Panel, 8520, 4275, 3285, 3645, "Оценки", true, 8},
    {"C_K_O_Command", ControlKind::Button, 360, 7920, 2415, 375, "Вычисление с.к.о.", true, 36},
    {"Line3", ControlKind::Line, 10200, 2400, 10200, 4440, "", true, NoTab},
    {"StartCommand", ControlKind::Button, 4680, 7920, 2655, 405, "Усреднение", true, 14},
    {"Line1", ControlKind::Line, 3480, 1200, 8400, 1200, "", true, NoTab},
};

inline constexpr LayoutControl SignalPanelControls[] = {
    {"BtnSignal", ControlKind::Button, 960, 1440, 1215, 255, "Запуск", true, 43},
    {"ComTkorr", ControlKind::Combo, 2040, 960, 855, 315, CorrelationTimeList.startUpText, true, 16},
    {"ComSignal", ControlKind::Combo, 1080, 480, 1815, 315, SignalKindItems[0].text, false, 1},
    {"Label8", ControlKind::Label, 360, 480, 615, 255, "Вид :", true, NoTab},
    {"Label7", ControlKind::Label, 360, 960, 1575, 255, "Время корелляции :", true, NoTab},
};

inline constexpr LayoutControl AveragerPanelControls[] = {
    {"ComBeta", ControlKind::Combo, 2280, 1800, 645, 315, BetaList.startUpText, true, 25},
    {"ComM", ControlKind::Combo, 2280, 840, 645, 315, MList.startUpText, true, 15},
    {"ComTysred", ControlKind::Combo, 2280, 1320, 645, 315, StepList.startUpText, true, 7},
    {"ComN", ControlKind::Combo, 2280, 360, 645, 315, NList.startUpText, true, 3},
    {"SSPanel2", ControlKind::Frame, 75, 1710, 3135, 510, "", true, 47},
    {"Label6", ControlKind::Label, 360, 1320, 1815, 255, "Время меж отсчетами :", true, NoTab},
    {"Label2", ControlKind::Label, 360, 840, 1695, 255, "Кол-во реализаций M:", true, NoTab},
    {"Label1", ControlKind::Label, 360, 380, 1575, 255, "Кол-во отсчетов N:", true, NoTab},
};

inline constexpr LayoutControl ConfidenceFrameControls[] = {
    {"Label5", ControlKind::Label, 250, 120, 1815, 255, "Доверит.вер-ность:", true, NoTab},
};

// The option buttons lie directly in the analyzer panel; the four small
// panels are frames drawn behind them.
inline constexpr LayoutControl AnalyzerPanelControls[] = {
    {"Option2", ControlKind::Option, 240, 3990, 1125, 255, "3 * C.K.O.", false, 59},
    {"Option1", ControlKind::Option, 240, 3690, 1095, 255, "2 * C.K.O.", false, 58},
    {"OptSigYsr", ControlKind::Option, 240, 1140, 1095, 255, "Усреднен.", false, 56},
    {"OptSpecSR", ControlKind::Option, 240, 2310, 1095, 375, "Усреднен.", false, 50},
    {"OptGisExp", ControlKind::Option, 240, 3390, 1110, 255, "1 * C.K.O.", false, 42},
    {"OptYsred", ControlKind::Option, 240, 4425, 1095, 375, "Среднее", false, 32},
    {"OptS_K_O", ControlKind::Option, 240, 4800, 975, 255, "С.К.О.", false, 30},
    {"OptGistoGR", ControlKind::Option, 240, 3105, 1190, 255, "Дов.интер.", false, 29},
    {"OptDisper", ControlKind::Option, 3120, 3600, 1215, 255, "Дисперсия", false, 21},
    {"SbrCommand", ControlKind::Button, 3960, 4725, 1095, 255, "Сброс", true, 20},
    {"Check1", ControlKind::Check, 3000, 5100, 3015, 255, "Отображать несколько графиков", true, 19},
    {"OptTrust", ControlKind::Option, 5040, 3120, 1575, 405, "Доверительн. интервал", false, 13},
    {"OptProbab", ControlKind::Option, 2475, 3150, 1230, 555, "Вероятност.распредел.", false, 12},
    {"OptSpectr", ControlKind::Option, 240, 2025, 1215, 315, "Исходного", true, 6},
    {"OptSignal", ControlKind::Option, 240, 885, 1245, 195, "Исходного", true, 5},
    {"SSPanGistogr", ControlKind::Panel, 120, 2760, 1425, 1605, "Гистограммы", true, 41},
    {"SSPanel1", ControlKind::Frame, 120, 4365, 1425, 825, "", true, 44},
    {"SSPanel3", ControlKind::Panel, 120, 1545, 1425, 1215, "Спектры сигналов", true, 49},
    {"SSPanel4", ControlKind::Panel, 120, 345, 1425, 1185, "Реализации сигналов", true, 57},
    {"Label21", ControlKind::ReadOut, 6000, 4080, 855, 255, "", true, NoTab},
};

inline constexpr LayoutControl ValuesPanelControls[] = {
    {"Label20", ControlKind::Label, 120, 3330, 1935, 255, "Гистограмма Y :", true, NoTab},
    {"Label19", ControlKind::Label, 240, 3000, 1935, 255, "Гистограмма Х :", true, NoTab},
    {"Label18", ControlKind::ReadOut, 2280, 3330, 645, 255, ReadoutStartText, true, NoTab},
    {"Label3", ControlKind::ReadOut, 2310, 3000, 645, 255, ReadoutStartText, true, NoTab},
    {"Label17", ControlKind::Label, 240, 1200, 1935, 255, "Доверит.интервал I :", true, NoTab},
    {"Label16", ControlKind::ReadOut, 2310, 1200, 645, 255, ReadoutStartText, true, NoTab},
    {"Label15", ControlKind::Label, 240, 2640, 1935, 255, "Кол-во точек в графике :", true, NoTab},
    {"Label14", ControlKind::ReadOut, 2310, 2640, 645, 255, ReadoutStartText, true, NoTab},
    {"Label13", ControlKind::Label, 240, 840, 1815, 255, "Оценка дисперсии D :", true, NoTab},
    {"Label12", ControlKind::ReadOut, 2310, 840, 645, 255, ReadoutStartText, true, NoTab},
    {"Label11", ControlKind::Label, 240, 2280, 1815, 255, "Кол-во зеленых (%) :", true, NoTab},
    {"Label10", ControlKind::ReadOut, 2310, 2280, 645, 255, ReadoutStartText, true, NoTab},
    {"Label9", ControlKind::Label, 240, 1560, 1335, 255, "С.К.О. оценки :", true, NoTab},
    {"Label4", ControlKind::Label, 240, 1920, 1815, 255, "Диспер. дисперсии :", true, NoTab},
    {"FRM1Label8", ControlKind::Label, 240, 480, 1935, 255, "Оценка среднего <Xo>:", true, NoTab},
    {"FRM1Label7", ControlKind::ReadOut, 2310, 1560, 645, 255, ReadoutStartText, true, NoTab},
    {"FRM1Label6", ControlKind::ReadOut, 2310, 1890, 645, 255, ReadoutStartText, true, NoTab},
    {"FRM1Label4", ControlKind::ReadOut, 2310, 480, 645, 255, ReadoutStartText, true, NoTab},
};

// Which label captions each list: what a screen reader says with it (both
// front ends name a list from this table, a read-out from its row of
// core/readouts.h).
struct LayoutCaption {
    const char* control;  // a list
    const char* label;    // the label that captions it
};
inline constexpr LayoutCaption ControlCaptions[] = {
    {"ComSignal", "Label8"}, {"ComTkorr", "Label7"},  {"ComN", "Label1"},
    {"ComM", "Label2"},      {"ComTysred", "Label6"}, {"ComBeta", "Label5"},
};
// The caption label of a list or read-out, nullptr if it has none.
constexpr const char* CaptionLabelOf(std::string_view control) {
    for (const LayoutCaption& c : ControlCaptions) {
        if (control == c.control) return c.label;
    }
    for (const ReadoutRow& r : Readouts) {
        if (control == r.name) return r.caption;
    }
    return nullptr;
}

// The small panel of the analyzer whose caption describes a display option
// in it («Исходного» of «Спектры сигналов»); the options under the screen
// and in the frame without a caption have none.
struct OptionPanel {
    const char* option;
    const char* panel;
};
inline constexpr OptionPanel OptionPanels[] = {
    {"OptSignal", "SSPanel4"},     {"OptSigYsr", "SSPanel4"},  {"OptSpectr", "SSPanel3"},
    {"OptSpecSR", "SSPanel3"},     {"OptGistoGR", "SSPanGistogr"}, {"OptGisExp", "SSPanGistogr"},
    {"Option1", "SSPanGistogr"},   {"Option2", "SSPanGistogr"},
};
// The panel of a display option, nullptr if it has none.
constexpr const char* OptionPanelOf(std::string_view option) {
    for (const OptionPanel& p : OptionPanels) {
        if (option == p.option) return p.panel;
    }
    return nullptr;
}

// The read-out of the true mean, which lies hidden under the analyzer's
// screen for the teacher: no screen reader, search or selection may reach
// its number.
inline constexpr const char* HiddenReadoutName = ReadoutName(ReadoutId::TrueMean);

// A container's controls in reading order, as indices into `controls`: by
// rows from the top (controls whose tops lie within a few pixels share a
// row), each row from the left, lines (nothing to read) first, except that
// of two controls that overlap
// the lower one comes first, so that a front end that stacks its controls
// in the order it makes them can make them in this order.
std::vector<std::size_t> ReadingOrder(std::span<const LayoutControl> controls);

struct LayoutContainer {
    const char* name;  // nullptr: the client area of the window
    std::span<const LayoutControl> controls;
};

// Built in this order, so that every container exists before its controls.
inline constexpr LayoutContainer BenchContainers[] = {
    {nullptr, WindowControls},
    {"SSPanSignal", SignalPanelControls},
    {"SSPanYsred", AveragerPanelControls},
    {"SSPanel2", ConfidenceFrameControls},
    {"SSPanAnalis", AnalyzerPanelControls},
    {"SSPanValue", ValuesPanelControls},
};

// The window's title.
inline constexpr const char* BenchWindowTitle = "ЛАБОРАТОРНАЯ РАБОТА ПО ОЦЕНИВАНИЮ ПАРАМЕТРОВ СЛУЧАЙНОГО ПРОЦЕССА";
// The window's place at start-up, in twips from the screen's free area's
// corner (moved up and left as far as the frame needs to stay on screen).
inline constexpr int BenchLeftTwips = 165;
inline constexpr int BenchTopTwips = 1125;

// The controls the bench model speaks of, by their object names: the lists
// by BenchListId, the display options by DisplayCode - 1, the read-outs by
// ReadoutId (ReadoutControlNames, core/readouts.h), the task items by TaskCode - 1.
inline constexpr const char* ListControlNames[] = {"ComN", "ComM", "ComTysred", "ComBeta", "ComTkorr", "ComSignal"};
inline constexpr const char* DisplayOptionNames[] = {"OptSignal", "OptSpectr", "OptProbab", "OptDisper", "OptTrust",
                                                    "OptGistoGR", "OptS_K_O",  "OptYsred",  "OptGisExp", "OptSpecSR",
                                                    "OptSigYsr", "Option1",   "Option2"};
inline constexpr const char* TaskItemNames[] = {"menyYsred", "menyC_K_O_n", "menyC_K_O_time"};

// ---------------------------------------------------------------- menus

// A menu item's key, as each front end spells it: the standard keys of
// saving, opening and printing are the platform's own.
enum class MenuKey { None, CtrlT, CtrlN, F1, StandardSave, StandardOpen, StandardPrint };

struct MenuItem {
    const char* name;  // the object name; nullptr: a separator
    const char* text;
    MenuKey key;
    bool checkable;
};

struct BenchMenu {
    const char* name;
    const char* title;
    std::span<const MenuItem> items;
};

inline constexpr MenuItem TasksMenuItems[] = {
    {"menyYsred", "Усреднение", MenuKey::None, true},
    {"menyC_K_O_time", "Зависимость С.К.О. от _t", MenuKey::CtrlT, true},
    {"menyC_K_O_n", "Зависимость С.К.О. от N", MenuKey::CtrlN, true},
    // Below the tasks: the lab's variant, which starts the experiment anew.
    {nullptr, "", MenuKey::None, false},
    {"menyVariant", "Вариант…", MenuKey::None, false},
    // The experiment kept as a journal: saved, opened, or brought back after
    // the bench was closed.
    {nullptr, "", MenuKey::None, false},
    {"menySaveJournal", "Сохранить опыт…", MenuKey::StandardSave, false},
    {"menyOpenJournal", "Открыть опыт…", MenuKey::StandardOpen, false},
    {"menyRestoreJournal", "Вернуть последний опыт", MenuKey::None, false},
};
inline constexpr MenuItem HelpMenuItems[] = {
    {"menyHelp", "Помощь", MenuKey::F1, false},
    {"menyAbout", "О программе", MenuKey::None, false},
    {nullptr, "", MenuKey::None, false},
    {"menyManual", "Методические указания", MenuKey::None, false},
};
inline constexpr MenuItem PrintMenuItems[] = {
    {"menyPrintReport", "Печать отчёта…", MenuKey::StandardPrint, false},
    {"menySaveReport", "Сохранить отчёт в PDF…", MenuKey::None, false},
};

// The menu bar, left to right.
inline constexpr BenchMenu BenchMenus[] = {
    {"menyZad", "Задания", TasksMenuItems},
    {"mnyHelp", "Справка", HelpMenuItems},
    {"menyPrint", "Печать", PrintMenuItems},
};

}  // namespace estlab
