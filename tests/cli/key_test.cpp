// SPDX-License-Identifier: GPL-3.0-or-later
// estlab-cli key, the teacher's answer key, run as a process and checked
// against the program's start-up and an independent computation of the
// theory.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/averaging.h"
#include "core/numtext.h"
#include "core/session.h"
#include "core/state.h"
#include "core/theory.h"
#include "tests/cli/json.h"
#include "tests/cli/process.h"

using namespace estlab;
using clitest::Json;
using clitest::Outcome;
using clitest::parseJson;
using clitest::runCli;

namespace {

Json keyOk(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"key"};
    all.insert(all.end(), args.begin(), args.end());
    const Outcome o = runCli(all);
    if (o.status != 0) throw std::runtime_error("exit status " + std::to_string(o.status) + ": " + o.err);
    EXPECT_EQ(o.err, "");
    return parseJson(o.out);
}

// The signal a student of `variant` averages: the first one, or that of the
// first "Запуск" with a correlation time other than the start-up's.
std::unique_ptr<ExperimentState> studentsSignal(int variant, const std::string& tau) {
    auto s = std::make_unique<ExperimentState>();
    Experiment experiment(*s, ESTLAB_DATA_DIR);
    experiment.startUp(VariantSeed(variant), KindGaussianText, StartUpCorrelationTimeText);
    if (tau != "10") experiment.generate(KindGaussianText, tau);
    return s;
}

// The taps of a coefficient file, read here without the program's reader:
// the count, a line of comment, then one integer a line.
std::vector<double> taps(const std::string& tau) {
    std::ifstream in(std::string(ESTLAB_DATA_DIR) + "/" + tau);
    std::string line;
    std::getline(in, line);
    const int K = std::stoi(line);
    std::getline(in, line);
    std::vector<double> h;
    for (int j = 0; j < K && std::getline(in, line); ++j) h.push_back(std::stod(line));
    EXPECT_EQ(static_cast<int>(h.size()), K);
    return h;
}

// The correlation of filtered white noise at a lag: the taps'
// autocorrelation at the lag over its value at 0.
std::vector<double> correlationOfTaps(const std::vector<double>& h) {
    std::vector<double> rho(h.size(), 0.0);
    double energy = 0;
    for (const double v : h) energy += v * v;
    for (std::size_t lag = 0; lag < h.size(); ++lag) {
        for (std::size_t j = 0; j + lag < h.size(); ++j) rho[lag] += h[j] * h[j + lag] / energy;
    }
    return rho;
}

double correlationAt(const std::vector<double>& rho, long long lag) {
    return lag < static_cast<long long>(rho.size()) ? rho[static_cast<std::size_t>(lag)] : 0.0;
}

// The variance of the mean of n samples `step` apart of a stationary signal
// of variance `variance`, summed over every pair of samples: (1/n^2)
// sum_i sum_j cov(x_i, x_j).
double naiveVarianceOfMean(double variance, const std::vector<double>& rho, int n, int step) {
    double total = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) total += variance * correlationAt(rho, std::llabs(static_cast<long long>(i - j) * step));
    }
    return total / (static_cast<double>(n) * n);
}

// The covariances (for unit variance) of the M realizations' means of an
// averaging that stays short of the ring's end whatever its start, so the
// start does not matter: realization r reads N samples `step` apart from
// r (tau + N step) on. Summed over every pair of samples.
std::vector<double> naiveCovariances(const std::vector<double>& rho, int N, int M, int step, int tau) {
    std::vector<double> C(static_cast<std::size_t>(M) * M, 0.0);
    auto position = [&](int m) { return static_cast<long long>(m / N) * tau + static_cast<long long>(m) * step; };
    for (int a = 0; a < M * N; ++a) {
        for (int b = 0; b < M * N; ++b) {
            C[static_cast<std::size_t>(a / N) * M + b / N] +=
                correlationAt(rho, std::llabs(position(a) - position(b))) / (static_cast<double>(N) * N);
        }
    }
    return C;
}

// The spread of the ratio of the measured SKO S to the key's sko, which
// takes sigma from the same signal's variance V: to first order
// (S / sko - 1) = (q - v) / 2 with q, v the relative deviations of
// Q = sum (x_r - T)^2 and V. For a Gaussian signal with covariance R,
// cov(x'Ax, x'Bx) = 2 tr(ARBR): here worked on the signal's 30720 samples
// one by one, the realizations read from ring index 5000 on (the layouts
// tested never reach the ring's end, so the start does not matter).
double naiveSpreadAgainstSignal(const std::vector<double>& rho, int N, int M, int step, int tau,
                                const std::vector<double>& C) {
    const long long n = SignalLength, K = static_cast<long long>(rho.size());
    double trace = 0, squares = 0;
    for (int r = 0; r < M; ++r) {
        trace += C[static_cast<std::size_t>(r) * M + r];
        for (int s = 0; s < M; ++s) squares += C[static_cast<std::size_t>(r) * M + s] * C[static_cast<std::size_t>(r) * M + s];
    }
    // V = x'(I - J/n)x / n.
    double trR2 = 0, oneR1 = 0, rowSquares = 0;
    for (long long i = 0; i < n; ++i) {
        double rowSum = 0;
        for (long long j = std::max(0LL, i - K); j < std::min(n, i + K); ++j) {
            const double c = correlationAt(rho, std::llabs(i - j));
            trR2 += c * c;
            rowSum += c;
        }
        oneR1 += rowSum;
        rowSquares += rowSum * rowSum;
    }
    const double meanV = 1 - oneR1 / (double(n) * n);
    const double varV = 2.0 / (double(n) * n) * (trR2 - 2.0 / n * rowSquares + oneR1 * oneR1 / (double(n) * n));
    // cov(Q, V) = (2/n) sum_r (|R w_r|^2 - (1'R w_r)^2 / n).
    double covQV = 0;
    for (int r = 0; r < M; ++r) {
        std::vector<double> Rw(static_cast<std::size_t>(n), 0.0);
        for (int j = 0; j < N; ++j) {
            const long long k = 5000 + static_cast<long long>(r) * tau + static_cast<long long>(r * N + j) * step;
            for (long long i = std::max(0LL, k - K); i < std::min(n, k + K); ++i) {
                Rw[static_cast<std::size_t>(i)] += correlationAt(rho, std::llabs(i - k)) / N;
            }
        }
        double norm = 0, sum = 0;
        for (const double v : Rw) {
            norm += v * v;
            sum += v;
        }
        covQV += 2.0 / n * (norm - sum * sum / n);
    }
    const double varQ = 2 * squares;
    const double varQv = varQ / (trace * trace) + varV / (meanV * meanV) - 2 * covQV / (trace * meanV);
    return std::sqrt(varQv) / 2;
}

// ---- the true mean and the signal ----

// The true mean of each variant is the one `estlab --variant K` draws
// (bit for bit), and the one `estlab-cli --variant K` reports; the signal
// variance is that of the student's signal, the first one for tau 10.
TEST(CliKey, TrueMeanAndSignalAreTheVariantsStartUp) {
    const std::vector<int> variants = {1, 2, 3, 17, 500, 4242, 9999};
    const Json key = keyOk({"--variants", "1-3,17,500,4242,9999"});
    ASSERT_EQ(key["variants"].size(), variants.size());
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const int K = variants[i];
        SCOPED_TRACE(K);
        const Json& row = key["variants"][i];
        EXPECT_EQ(row["variant"].as<int>(), K);
        const auto s = studentsSignal(K, "10");
        EXPECT_EQ(row["true_mean"].as<float>(), s->TrueMean);
        EXPECT_EQ(row["signal_variance"].as<double>(), SignalVariance(*s));
        const Outcome run = runCli({"--variant", std::to_string(K)});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(parseJson(run.out)["true_mean"].as<float>(), row["true_mean"].as<float>());
    }
    // Another correlation time: the same true mean, the signal of the first
    // "Запуск" with it.
    const Json thirty = keyOk({"--variants", "17", "--tau", "30"});
    const auto s = studentsSignal(17, "30");
    EXPECT_EQ(thirty["variants"][0]["true_mean"].as<float>(), s->TrueMean);
    EXPECT_EQ(thirty["variants"][0]["signal_variance"].as<double>(), SignalVariance(*s));
    EXPECT_NE(thirty["variants"][0]["signal_variance"].as<double>(),
              key["variants"][3]["signal_variance"].as<double>());
}

// ---- the theory ----

// The SKO of the mean estimate, the grand mean's and the SKO's spreads
// against brute-force sums over the samples' correlations. The
// realizations are correlated, so the grand mean spreads wider than
// sko / sqrt(M). In these cases the realizations never reach the ring's
// end, whatever the start.
TEST(CliKey, SpreadsAreThoseOfCorrelatedSamples) {
    struct Case {
        std::string n, m, step, tau;
    };
    const std::vector<Case> cases = {
        {"16", "256", "1", "10"}, {"8", "100", "2", "30"}, {"5", "2", "0", "5"},
        {"16", "64", "1", "100"}, {"4", "40", "12", "50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("N " + c.n + ", M " + c.m + ", step " + c.step + ", tau " + c.tau);
        const Json key = keyOk({"--variants", "8,9", "--n", c.n, "--m", c.m, "--step", c.step, "--tau", c.tau});
        const Json& p = key["parameters"];
        EXPECT_EQ(p["N"].as<int>(), std::stoi(c.n));
        EXPECT_EQ(p["M"].as<int>(), std::stoi(c.m));
        EXPECT_EQ(p["step"].as<int>(), std::stoi(c.step));
        EXPECT_EQ(p["tau"].as<int>(), std::stoi(c.tau));
        const int n = std::stoi(c.n), M = std::stoi(c.m), step = std::stoi(c.step), tau = std::stoi(c.tau);
        ASSERT_LE(AveragingStartRange + static_cast<long long>(M - 1) * tau + static_cast<long long>(M * n - 1) * step,
                  RingLength);
        const std::vector<double> rho = correlationOfTaps(taps(c.tau));
        const std::vector<double> C = naiveCovariances(rho, n, M, step, tau);
        double total = 0;
        for (int r = 0; r < M; ++r) {
            for (int s = 0; s < M; ++s) {
                total += C[static_cast<std::size_t>(r) * M + s];
            }
        }
        for (std::size_t i = 0; i < 2; ++i) {
            const Json& row = key["variants"][i];
            const double variance = row["signal_variance"].as<double>();
            const double sko = row["sko"].as<double>();
            const double expected = std::sqrt(naiveVarianceOfMean(variance, rho, n, step));
            EXPECT_NEAR(sko, expected, 1e-12 * expected);
            EXPECT_LT(sko, std::sqrt(variance) * (1 + 1e-12));  // never above one sample's spread
            // Var(grand mean) = (1/M^2) sum of C.
            const double grand = std::sqrt(variance * total) / M;
            EXPECT_NEAR(row["grand_mean_sko"].as<double>(), grand, 1e-12 * grand);
            const double spread = naiveSpreadAgainstSignal(rho, n, M, step, tau, C);
            EXPECT_NEAR(row["sko_relative_spread"].as<double>(), spread, 1e-9 * spread);
        }
    }
    // Samples a step of 0 apart are one sample: the mean spreads as much.
    const Json same = keyOk({"--variants", "4", "--n", "16", "--step", "0"});
    EXPECT_NEAR(same["variants"][0]["sko"].as<double>(),
                std::sqrt(same["variants"][0]["signal_variance"].as<double>()), 1e-12);
}

// Each variant's first averaging with the key's defaults, as a student
// presses «Усреднение» first after start-up (and one «Запуск» with tau
// unless 10), against its key. For Gaussian figures 0.27 % of them lie
// beyond 3 of the key's SKOs: of 300 variants, 0.8 on average, and more than
// 4 once in 600 sets of 300. The scaled deviations' root mean square is 1
// within 0.13 (3 of its SKOs, about 0.04 for 300 variants); a spread
// taken as if the realizations were independent comes 1.15 to 1.4 times
// too small for the grand mean.
TEST(CliKey, HonestFirstAveragingsLieWithinTheKeysLimits) {
    constexpr int kVariants = 300;
    for (const std::string tau : {"10", "30", "100"}) {
        SCOPED_TRACE("tau " + tau);
        const Json key = keyOk({"--variants", "1-" + std::to_string(kVariants), "--tau", tau});
        ASSERT_EQ(key["variants"].size(), static_cast<std::size_t>(kVariants));
        int grandOutside = 0, skoOutside = 0;
        double grandSquares = 0, skoSquares = 0;
        for (int v = 1; v <= kVariants; ++v) {
            auto s = std::make_unique<ExperimentState>();
            Experiment experiment(*s, ESTLAB_DATA_DIR);
            experiment.startUp(VariantSeed(v), KindGaussianText, StartUpCorrelationTimeText);
            if (tau != "10") experiment.generate(KindGaussianText, tau);
            experiment.average({"16", "256", "1", "0,8"});
            const Json& row = key["variants"][static_cast<std::size_t>(v - 1)];
            ASSERT_EQ(row["true_mean"].as<float>(), s->TrueMean);
            const double grand = (s->GrandMean - s->TrueMean) / row["grand_mean_sko"].as<double>();
            const double sko = row["sko"].as<double>();
            const double skoDeviation = (s->EstimateSko - sko) / (sko * row["sko_relative_spread"].as<double>());
            grandOutside += std::fabs(grand) > 3;
            skoOutside += std::fabs(skoDeviation) > 3;
            grandSquares += grand * grand;
            skoSquares += skoDeviation * skoDeviation;
        }
        const double grandRms = std::sqrt(grandSquares / kVariants), skoRms = std::sqrt(skoSquares / kVariants);
        std::cout << "tau " << tau << ": grand mean outside 3: " << grandOutside << " of " << kVariants
                  << ", rms " << grandRms << "; SKO outside 3: " << skoOutside << ", rms " << skoRms << "\n";
        RecordProperty("grand_outside_tau" + tau, grandOutside);
        RecordProperty("sko_outside_tau" + tau, skoOutside);
        EXPECT_LE(grandOutside, 4);
        EXPECT_LE(skoOutside, 4);
        EXPECT_NEAR(grandRms, 1.0, 0.13);
        EXPECT_NEAR(skoRms, 1.0, 0.13);
    }
}

// The half-width is the averaging's own confidence factor for the β text
// (the fixed values of the list's items, the exact quantile for a typed β)
// times the SKO; the coverage is what that factor gives under the Gaussian
// model.
TEST(CliKey, HalfWidthIsTheProgramsFactorTimesTheSko) {
    struct Case {
        std::string beta;
        float factor;
        double coverage;  // 2 Phi(factor) - 1, from tables
        double tolerance;
    };
    const std::vector<Case> cases = {
        {"0,8", 1.282f, 0.80015733, 1e-7},  // the list's item: 1.282, not 1.2816
        {"0,98", 2.325f, 0.979928, 1e-5},    // the list's item: 2.325, not 2.3263
        {"0.95", 1.959964f, 0.95, 1e-6},   // typed, with a point: the exact quantile
        {"0,9", 1.643f, 0.899617, 1e-5},     // typed, yet one of the fixed values
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beta);
        const Json key = keyOk({"--variants", "11-13", "--beta", c.beta});
        const float factor = key["parameters"]["confidence_factor"].as<float>();
        EXPECT_EQ(factor, ConfidenceFactorFor(textToFloat(c.beta)));
        EXPECT_EQ(factor, ConfidenceFactorOfText(c.beta));
        EXPECT_NEAR(factor, c.factor, 1e-6);
        EXPECT_EQ(key["parameters"]["beta"].as<float>(), textToFloat(c.beta));
        for (std::size_t i = 0; i < 3; ++i) {
            const Json& row = key["variants"][i];
            const double sko = row["sko"].as<double>();
            EXPECT_EQ(row["half_width"].as<double>(), static_cast<double>(factor) * sko);
            EXPECT_NEAR(row["coverage"].as<double>(), c.coverage, c.tolerance);
            EXPECT_NEAR(row["coverage"].as<double>(), std::erf(row["half_width"].as<double>() / sko / std::sqrt(2.0)),
                        1e-12);
        }
    }
}

// ---- CSV ----

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ';')) out.push_back(field);
    if (!line.empty() && line.back() == ';') out.push_back("");
    return out;
}

// For a spreadsheet in a Russian locale: a byte-order mark, '#' lines, a
// header of Russian titles, one row per variant listed (each once), fields
// separated by ';', decimal commas, CR LF; the numbers are the JSON's in
// the program's general form.
TEST(CliKey, CsvIsForARussianSpreadsheet) {
    const std::vector<std::string> args = {"--variants", "1-5,8,10-12,3", "--n", "32", "--m", "64", "--beta", "0,98"};
    const Outcome csv = runCli([&] {
        std::vector<std::string> a = {"key", "--format", "csv"};
        a.insert(a.end(), args.begin(), args.end());
        return a;
    }());
    ASSERT_EQ(csv.status, 0) << csv.err;
    const Json json = keyOk(args);
    const std::string& text = csv.out;
    ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF"));
    ASSERT_TRUE(text.ends_with("\r\n"));

    std::vector<std::string> lines;
    std::size_t start = 3;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos) << "a lone LF in " << line;

    std::size_t at = 0;
    while (at < lines.size() && lines[at].starts_with("#")) ++at;
    ASSERT_GT(at, 0u);
    EXPECT_NE(text.find("# Доверительная вероятность: 0,98\r\n"), std::string::npos);
    // The factor has the caption of the windows' exports and the report.
    EXPECT_NE(text.find("\r\n# Коэффициент для доверительной вероятности: 2,"), std::string::npos);
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at],
              "Вариант;Истинное среднее;Дисперсия сигнала;С.К.О. оценки среднего;Полуширина интервала;"
              "Ожидаемое покрытие;С.К.О. общего среднего;Разброс с.к.о. (отн.)");
    const std::vector<std::string> rows(lines.begin() + static_cast<std::ptrdiff_t>(at) + 1, lines.end());
    const std::vector<int> variants = {1, 2, 3, 4, 5, 8, 10, 11, 12};
    ASSERT_EQ(rows.size(), variants.size());
    ASSERT_EQ(json["variants"].size(), variants.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        const std::vector<std::string> f = fields(rows[i]);
        ASSERT_EQ(f.size(), 8u);
        EXPECT_EQ(rows[i].find('.'), std::string::npos);
        const Json& row = json["variants"][i];
        EXPECT_EQ(f[0], std::to_string(variants[i]));
        EXPECT_EQ(f[1], formatGeneral(row["true_mean"].as<float>()));
        EXPECT_NE(f[1].find(','), std::string::npos);
        const char* names[] = {"signal_variance", "sko", "half_width", "coverage", "grand_mean_sko",
                               "sko_relative_spread"};
        for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(f[k + 2], formatGeneral(row[names[k]].as<double>())) << names[k];
        // The spreadsheet reads the value back to 15 digits.
        std::string sko = f[3];
        for (char& ch : sko) ch = ch == ',' ? '.' : ch;
        EXPECT_NEAR(std::stod(sko), row["sko"].as<double>(), 1e-13 * row["sko"].as<double>());
    }
}

// ---- refused command lines ----

TEST(CliKey, RefusedCommandLinesExitWithTheUsage) {
    struct Refused {
        std::vector<std::string> args;
        std::string inErr;
    };
    const std::vector<Refused> cases = {
        {{"key"}, "--variants"},
        {{"key", "--variants"}, "'--variants' needs a value"},
        {{"key", "--variants", ""}, "--variants"},
        {{"key", "--variants", "0"}, "'0'"},
        {{"key", "--variants", "10000"}, "'10000'"},
        {{"key", "--variants", "1-10000"}, "'1-10000'"},
        {{"key", "--variants", "0-5"}, "'0-5'"},
        {{"key", "--variants", "30-1"}, "ends before it starts"},
        {{"key", "--variants", "1-"}, "'1-'"},
        {{"key", "--variants", "-3"}, "'-3'"},
        {{"key", "--variants", "1-2-3"}, "'1-2-3'"},
        {{"key", "--variants", "1,,3"}, "'1,,3'"},
        {{"key", "--variants", "1,"}, "'1,'"},
        {{"key", "--variants", "1 - 3"}, "'1 - 3'"},
        {{"key", "--variants", "+1"}, "'+1'"},
        {{"key", "--variants", "1.5"}, "'1.5'"},
        {{"key", "--variants", "a-b"}, "'a-b'"},
        {{"key", "--variants", "1-30", "--seed", "3"}, "--seed"},
        {{"key", "--variants", "1-30", "--variant", "3"}, "--variant"},
        {{"key", "--variants", "1-30", "average"}, "'average'"},
        {{"generate", "key", "--variants", "1-30"}, "'generate'"},
        {{"key", "--variants", "1", "--dump", "signal"}, "--dump"},
        {{"key", "--variants", "1", "--true-mean", "4"}, "--true-mean"},
        {{"--variants", "1-30", "average"}, "key"},
        {{"key", "--variants", "1", "--format", "xml"}, "'xml'"},
        // Parameters the program refuses.
        {{"key", "--variants", "1", "--n", "abc"}, "--n: the program refuses 'abc'"},
        {{"key", "--variants", "1", "--n", "0"}, "--n: the program refuses '0'"},
        {{"key", "--variants", "1", "--m", "1"}, "--m: the program refuses '1'"},
        {{"key", "--variants", "1", "--n", "256", "--m", "128"}, "30720"},
        {{"key", "--variants", "1", "--n", "40000"}, "--n: the program refuses '40000'"},
        {{"key", "--variants", "1", "--step", "-1"}, "--step: the program refuses '-1'"},
        {{"key", "--variants", "1", "--beta", "0"}, "--beta: the program refuses '0'"},
        {{"key", "--variants", "1", "--beta", "x"}, "--beta: the program refuses 'x'"},
        {{"key", "--variants", "1", "--tau", "7"}, "--tau: the program refuses '7'"},
    };
    for (const Refused& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const Outcome o = runCli(c.args);
        EXPECT_EQ(o.status, 64);
        EXPECT_EQ(o.out, "");
        EXPECT_TRUE(o.err.starts_with("estlab-cli: ")) << o.err;
        EXPECT_NE(o.err.find(c.inErr), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("usage: estlab-cli"), std::string::npos) << o.err;
    }
    // Accepted: a decimal comma where the program takes one, the largest
    // variant, a range of one, a repeat.
    const Json j =
        keyOk({"--variants", "9999,7-7,7", "--n", "16,0", "--beta", "0.8", "--coefficients", ESTLAB_DATA_DIR});
    ASSERT_EQ(j["variants"].size(), 2u);
    EXPECT_EQ(j["variants"][0]["variant"].as<int>(), 9999);
    EXPECT_EQ(j["variants"][1]["variant"].as<int>(), 7);
    EXPECT_EQ(j["parameters"]["N"].as<int>(), 16);
}

// ---- help ----

TEST(CliKey, HelpExplainsTheKey) {
    const Outcome o = runCli({"--help"});
    ASSERT_EQ(o.status, 0);
    for (const char* word : {"estlab-cli key --variants", "--variants", "true_mean", "signal_variance", "sko",
                             "half_width", "coverage", "grand_mean_sko", "sko_relative_spread"}) {
        EXPECT_NE(o.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
