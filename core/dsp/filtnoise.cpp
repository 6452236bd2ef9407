// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/filtnoise.h"

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "core/dsp/fftwplan.h"
#include "core/dsp/random.h"

namespace estlab {

namespace {

// Standard normal numbers from pairs of uniform ones (Box-Muller); 1 - u
// keeps the logarithm away from zero.
class Gaussian {
public:
    // Holds a reference, so the generator must outlive this object, and its draws advance the
    // caller's sequence.
    explicit Gaussian(UniformRandom& r) : random_(r) {}
    double next() {
        // Each pair of uniform numbers yields two normal ones: the cosine one is returned at once,
        // the sine one by the next call. Five calls thus draw six uniform numbers, and the sixth
        // normal is lost with the object.
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_;
        }
        double u1 = 1.0 - random_.next();
        double u2 = random_.next();
        double radius = std::sqrt(-2.0 * std::log(u1));
        double angle = 2.0 * std::numbers::pi * u2;
        spare_ = radius * std::sin(angle);
        haveSpare_ = true;
        return radius * std::cos(angle);
    }

private:
    UniformRandom& random_;
    double spare_ = 0;
    bool haveSpare_ = false;
};

// The smallest power of two not below n: 640 gives 1024, 512 stays 512, 0 and 1 give 1.
std::size_t nextPowerOfTwo(std::size_t n) {
    std::size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Linear convolution through one FFT size; the plans of the last size are
// kept, since every generation uses the same one.
class Convolver {
public:
    ~Convolver() { release(); }

    // y[i] = sum_j h[j] * w[i + K - 1 - j], i = 0 .. length-1.
    void run(const std::vector<float>& w, const std::vector<float>& h, float* y, std::size_t length) {
        // An FFT convolves circularly; room for the whole linear result keeps its tail from
        // wrapping onto its start. With 576 noise samples and 65 taps that is 640 values, so size
        // 1024.
        std::size_t size = nextPowerOfTwo(w.size() + h.size() - 1);
        prepare(size);
        // The buffers still hold the last run's data, so the padding must be zeroed each time.
        std::fill(a_, a_ + size, 0.0f);
        std::fill(b_, b_ + size, 0.0f);
        std::copy(w.begin(), w.end(), a_);
        std::copy(h.begin(), h.end(), b_);
        fftwf_execute_dft_r2c(forward_, a_, fa_);
        fftwf_execute_dft_r2c(forward_, b_, fb_);
        std::size_t bins = size / 2 + 1;
        for (std::size_t k = 0; k < bins; ++k) {
            // Both parts are worked out before either is stored, because the product overwrites
            // its own factor.
            float re = fa_[k][0] * fb_[k][0] - fa_[k][1] * fb_[k][1];
            float im = fa_[k][0] * fb_[k][1] + fa_[k][1] * fb_[k][0];
            fa_[k][0] = re;
            fa_[k][1] = im;
        }
        fftwf_execute_dft_c2r(inverse_, fa_, a_);
        // FFTW's inverse transform is unnormalised: a round trip multiplies by size.
        float scale = 1.0f / static_cast<float>(size);
        // The first K - 1 results overlap only part of the filter and are skipped. With K = 3 and
        // length 4, w has 6 samples and results 2..5 are taken, each using all three taps.
        std::size_t offset = h.size() - 1;
        for (std::size_t i = 0; i < length; ++i) y[i] = a_[offset + i] * scale;
    }

private:
    void prepare(std::size_t size) {
        if (size == size_) return;
        // Must finish before the lock below is taken: release() takes the same non-recursive
        // mutex.
        release();
        size_ = size;
        std::size_t bins = size / 2 + 1;
        a_ = fftwf_alloc_real(size);
        b_ = fftwf_alloc_real(size);
        fa_ = fftwf_alloc_complex(bins);
        fb_ = fftwf_alloc_complex(bins);
        int n = static_cast<int>(size);
        const std::lock_guard lock(FftwPlannerLock());
        forward_ = fftwf_plan_dft_r2c_1d(n, a_, fa_, kPlanFlags);
        inverse_ = fftwf_plan_dft_c2r_1d(n, fa_, a_, kPlanFlags);
    }

    void release() {
        {
            const std::lock_guard lock(FftwPlannerLock());
            if (forward_) fftwf_destroy_plan(forward_);
            if (inverse_) fftwf_destroy_plan(inverse_);
        }
        fftwf_free(a_);
        fftwf_free(b_);
        fftwf_free(fa_);
        fftwf_free(fb_);
        forward_ = inverse_ = nullptr;
        a_ = b_ = nullptr;
        fa_ = fb_ = nullptr;
        // Size 0 marks that nothing is held, so the next prepare() builds anew.
        size_ = 0;
    }

    std::size_t size_ = 0;
    float* a_ = nullptr;
    float* b_ = nullptr;
    fftwf_complex* fa_ = nullptr;
    fftwf_complex* fb_ = nullptr;
    fftwf_plan forward_ = nullptr;
    fftwf_plan inverse_ = nullptr;
};

}  // namespace

void FiltNoise(std::int32_t length, std::int32_t K, std::span<const std::int32_t> coeffs,
               std::span<float> out, float factor, UniformRandom& random) {
    if (length < 0 || static_cast<std::size_t>(length) > out.size()) {
        throw std::out_of_range("FiltNoise: output shorter than the signal");
    }
    if (K > 0 && static_cast<std::size_t>(K) > coeffs.size()) {
        throw std::out_of_range("FiltNoise: fewer coefficients than K");
    }
    std::fill(out.begin(), out.begin() + length, 0.0f);
    // These cases leave zeros and draw nothing from the generator.
    if (K <= 0 || length == 0) return;

    std::vector<float> w(static_cast<std::size_t>(length) + K - 1);
    Gaussian gauss(random);
    // Drawn before the taps are checked, so an all-zero filter still advances the generator.
    for (float& v : w) v = static_cast<float>(gauss.next());
    std::vector<float> h(coeffs.begin(), coeffs.begin() + K);
    // The filter's own scale does not matter to the caller, which normalises
    // the peak; keeping the taps near 1 keeps single precision comfortable.
    float hmax = 0;
    for (float v : h) hmax = std::max(hmax, std::fabs(v));
    if (hmax == 0) return;
    // Taps 200 and -400 become 0.5 and -1; factor therefore scales a filter whose largest tap has
    // magnitude 1.
    for (float& v : h) v /= hmax;

    // One per thread, since a run writes to the convolver's own buffers.
    static thread_local Convolver convolver;
    convolver.run(w, h, out.data(), static_cast<std::size_t>(length));
    for (std::int32_t i = 0; i < length; ++i) out[i] *= factor;
}

}  // namespace estlab
