// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the filter-coefficient files "5", "10", "30", "50" and "100".
//
// The filter for correlation time tau is the decaying exponential
//     c_j = round(1000000 * exp(-j / tau)),   j = 0, 1, ..., L - 1,
// cut where exp(-j / tau) falls below one thousandth (L = floor(tau ln 1000) + 1).
// White noise through it has the autocorrelation
//     rho(k) = sum_j c_j c_{j+k} / sum_j c_j^2 ~ exp(-|k| / tau),
// so the signal's correlation falls to 1/e after tau samples.
//
// File format: line 1 the count L, line 2 a description (not read by the
// program), then one integer per line.
//
// Usage: make_coefficients OUTPUT_DIR

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: make_coefficients OUTPUT_DIR\n";
        return 64;
    }
    const std::string dir = argv[1];
    for (int tau : {5, 10, 30, 50, 100}) {
        const int count = static_cast<int>(std::floor(tau * std::log(1000.0))) + 1;
        const std::string path = dir + "/" + std::to_string(tau);
        std::ofstream out(path, std::ios::binary);
        if (!out) {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
        out << count << "\n";
        out << "exp(-j/" << tau << ") * 1000000, j = 0.." << count - 1 << "\n";
        for (int j = 0; j < count; ++j) {
            out << std::llround(1000000.0 * std::exp(-static_cast<double>(j) / tau)) << "\n";
        }
    }
    return 0;
}
