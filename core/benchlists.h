// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bench's lists in one place: each list's items in their order and the
// text it shows at start-up, the signal kinds with their texts, and the
// parameters estlab-cli and the answer key take when none is given. The main
// window fills its lists from here, the start-up takes N and M from here, and
// estlab-cli's defaults and help text do too; tests/core/benchlists_test.cpp
// checks that they agree.

#include <cstdint>
#include <span>
#include <string_view>

namespace estlab {

// Signal kinds, in the order of the kind list.
enum SignalKind : std::int16_t {
    KindGaussian = 1,
    KindFlicker = 2,
    KindZeroDc = 3,
    KindUniform = 4,
};

// List texts of the signal kinds.
inline constexpr const char* KindGaussianText = "Гауссов";
inline constexpr const char* KindFlickerText = "'Фликкер'";
inline constexpr const char* KindZeroDcText = "Шум с S(0)=0";
inline constexpr const char* KindUniformText = "Равн.распр.";

// The kind list's items (ComSignal) in their order, each with the kind it
// stands for; it shows the first at start-up.
struct SignalKindItem {
    SignalKind kind;
    const char* text;
};
inline constexpr SignalKindItem SignalKindItems[] = {
    {KindGaussian, KindGaussianText},
    {KindFlicker, KindFlickerText},
    {KindZeroDc, KindZeroDcText},
    {KindUniform, KindUniformText},
};

// The correlation-time list's text when the bench opens: the first signal
// is always generated with it.
inline constexpr const char* StartUpCorrelationTimeText = "10";

// What every read-out of «Оценки» shows until a result is written to it.
inline constexpr const char* ReadoutStartText = " 0.0";

// A parameter list of the bench: its items in their order and the text it
// shows at start-up (not always an item's: ComN and ComTysred open with a
// leading space).
struct BenchList {
    std::span<const std::string_view> items;
    const char* startUpText;
};

inline constexpr std::string_view NItems[] = {"1", "2", "4", "8", "16", "32", "64", "128", "256"};
inline constexpr std::string_view MItems[] = {"1", "2", "4", "8", "16", "32", "64", "128", "256", "512"};
inline constexpr std::string_view StepItems[] = {"1", "4", "12"};
inline constexpr std::string_view BetaItems[] = {"0,8", "0,98"};
inline constexpr std::string_view CorrelationTimeItems[] = {"10", "30", "100"};

// ComN, ComM, ComTysred, ComBeta and ComTkorr.
inline constexpr BenchList NList{NItems, " 16"};
inline constexpr BenchList MList{MItems, "256"};
inline constexpr BenchList StepList{StepItems, " 1"};
inline constexpr BenchList BetaList{BetaItems, "0,8"};
inline constexpr BenchList CorrelationTimeList{CorrelationTimeItems, StartUpCorrelationTimeText};

// What estlab-cli and the answer key take for a parameter not given: the
// item of the text each list shows at start-up (the same number; ComN's
// " 16" and ComTysred's " 1" without their leading space).
inline constexpr const char* DefaultNText = "16";
inline constexpr const char* DefaultMText = "256";
inline constexpr const char* DefaultStepText = "1";
inline constexpr const char* DefaultBetaText = "0,8";
inline constexpr const char* DefaultTauText = StartUpCorrelationTimeText;
inline constexpr const char* DefaultKindText = KindGaussianText;

}  // namespace estlab
