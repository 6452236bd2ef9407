// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/answerkey.h"

#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

#include "core/averaging.h"
#include "core/errors.h"
#include "core/generator.h"
#include "core/messages.h"
#include "core/numtext.h"
#include "core/session.h"
#include "core/state.h"
#include "core/theory.h"

namespace estlab {

namespace {

// A list's text as the program converts it.
std::int16_t int16Of(KeyParameter which, const std::string& text) {
    if (!parseNumber(text)) throw KeyParameterRefused(which, "it is no number");
    try {
        return textToInt16(text);
    } catch (const ProcError&) {
        throw KeyParameterRefused(which, "it is beyond the list's 16-bit range, -32768 to 32767");
    }
}

// "5, 10, 30, 50 and 100": the correlation times that have a coefficient file.
std::string correlationTimesWithFiles() {
    std::vector<std::string> times;
    for (const std::int16_t t : CoefficientCorrelationTimes) times.push_back(formatInt(t));
    std::string out;
    for (std::size_t i = 0; i < times.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == times.size() ? " and " : ", ") + times[i];
    }
    return out;
}

// SpreadsOfAveraging for unit variance. It depends on the sizes and the
// correlation alone, not on the variant, so a key of a whole class works it
// out once.
AveragingSpreads unitSpreads(const std::vector<double>& rho, const AnswerKeyParameters& p, std::int32_t tau) {
    struct Memo {
        std::vector<double> rho;
        std::int32_t N, M, step, tau;
        AveragingSpreads spreads;
    };
    // A lab's procedure asks for a few sizes, each many times over a class.
    static thread_local std::vector<Memo> memo;
    for (const Memo& m : memo) {
        if (m.N == p.N && m.M == p.M && m.step == p.step && m.tau == tau && m.rho == rho) return m.spreads;
    }
    if (memo.size() == 16) memo.erase(memo.begin());
    memo.push_back(Memo{rho, p.N, p.M, p.step, tau, SpreadsOfAveraging(1.0, rho, p.N, p.M, p.step, tau)});
    return memo.back().spreads;
}

// The filter's autocorrelation for a correlation time, read once per thread
// for each coefficient folder and time: a class's marking asks for the same
// few again and again.
const std::vector<double>& autocorrelationOf(const std::filesystem::path& coefficientDir, std::int16_t tau) {
    static thread_local std::map<std::pair<std::filesystem::path, std::int16_t>, std::vector<double>> memo;
    auto it = memo.find({coefficientDir, tau});
    if (it == memo.end()) {
        it = memo.emplace(std::pair{coefficientDir, tau}, FilterAutocorrelation(LoadCoefficients(coefficientDir, tau)))
                 .first;
    }
    return it->second;
}

}  // namespace

AnswerKeyParameters ReadAnswerKeyParameters(const AnswerKeyTexts& texts) {
    AnswerKeyParameters p;
    p.tau = int16Of(KeyParameter::Tau, texts.TauText);
    {
        std::string name;
        float factor = 0;
        if (!CoefficientFileFor(p.tau, name, factor)) {
            throw KeyParameterRefused(KeyParameter::Tau, "no coefficient file for correlation time " +
                                                             formatInt(p.tau) + " (files exist for " +
                                                             correlationTimesWithFiles() + ")");
        }
    }
    p.N = int16Of(KeyParameter::N, texts.NText);
    p.M = int16Of(KeyParameter::M, texts.MText);
    p.step = int16Of(KeyParameter::Step, texts.StepText);
    if (!parseNumber(texts.BetaText)) throw KeyParameterRefused(KeyParameter::Beta, "it is no number");
    try {
        p.beta = textToFloat(texts.BetaText);
    } catch (const ProcError&) {
        throw KeyParameterRefused(KeyParameter::Beta, "it is beyond the float range");
    }
    try {
        p.confidenceFactor = ConfidenceFactorOfText(texts.BetaText);
    } catch (const ProcError&) {
        throw KeyParameterRefused(KeyParameter::Beta,
                                  "its confidence factor is zero or below (the probability must be above 0)");
    }
    if (p.N < 1) throw KeyParameterRefused(KeyParameter::N, "N must be at least 1");
    if (p.M < 2) {
        throw KeyParameterRefused(KeyParameter::M,
                                  "M must be at least 2: the spread of the estimates divides by M - 1");
    }
    const std::int64_t product = static_cast<std::int64_t>(p.M) * p.N;
    if (product > MaxProduct) {
        throw KeyParameterRefused(KeyParameter::M, "M*N = " + formatInt(product) + " is above " +
                                                       formatInt(MaxProduct) + ", the most the averaging takes");
    }
    if (p.step < 0) {
        throw KeyParameterRefused(KeyParameter::Step,
                                  "a negative step makes the averaging read samples before its random start");
    }
    return p;
}

AnswerKeyRow ComputeAnswerKeyRow(int variant, const AnswerKeyParameters& p,
                                 const std::filesystem::path& coefficientDir) {
    auto state = std::make_unique<ExperimentState>();
    Experiment experiment(*state, coefficientDir);
    // As `estlab --variant K` opens; the student's first "Запуск" with
    // another correlation time replaces the first signal.
    experiment.startUp(VariantSeed(variant), KindGaussianText, StartUpCorrelationTimeText);
    if (p.tau != textToInt16(StartUpCorrelationTimeText)) experiment.generate(KindGaussianText, formatInt(p.tau));
    return AnswerKeyRowOfSignal(*state, experiment.signalCorrelationTime(), variant, p, coefficientDir);
}

AnswerKeyRow AnswerKeyRowOfSignal(const ExperimentState& s, std::int16_t signalTau, int variant,
                                  const AnswerKeyParameters& p, const std::filesystem::path& coefficientDir) {
    AnswerKeyRow row;
    row.variant = variant;
    row.trueMean = s.TrueMean;
    row.signalVariance = SignalVariance(s);
    // The chart window's theory curve: the signal's own correlation time and
    // its variance.
    const std::vector<double>& rho = autocorrelationOf(coefficientDir, signalTau);
    row.sko = MeanSpread(std::sqrt(row.signalVariance), rho, p.N, p.step);
    row.halfWidth = static_cast<double>(p.confidenceFactor) * row.sko;
    if (!(std::fabs(row.halfWidth) <= std::numeric_limits<float>::max())) {
        throw CommandFailed(Message::Averaging, "half-width beyond the float range");
    }
    // 2 Phi(x) - 1 = erf(x / sqrt 2), at x = halfWidth / sko.
    row.coverage = std::erf(static_cast<double>(p.confidenceFactor) / std::sqrt(2.0));
    // The realizations are read only tau apart from one signal, so their
    // means are correlated: both spreads come from every pair of samples
    // the averaging reads (with the averaging's correlation time as the gap).
    const AveragingSpreads unit = unitSpreads(rho, p, p.tau);
    const double sigma = std::sqrt(row.signalVariance);
    row.grandMeanSko = sigma * unit.grandMean;
    // The key's sko takes sigma from this very signal, which the student's
    // SKO is measured on: their ratio is what strays.
    row.skoRelativeSpread = unit.skoAgainstSignal;
    return row;
}

}  // namespace estlab
