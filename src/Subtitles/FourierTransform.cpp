/*
 * Runs an iterative radix-2 fast Fourier transform in place. The points are first put in
 * bit-reversed order. Passes of butterflies then double their span from 1 to n/2, and every pass
 * reads one shared table of n/2 twiddle factors. FourierLength rounds a count up to the power of
 * two the transform requires.
 */
#include "Subtitles/FourierTransform.h"

#include <cassert>
#include <cmath>
#include <numbers>
#include <utility>

size_t FourierLength(size_t count)
{
    size_t length = 1;
    // A count of 5 doubles through 1, 2, 4 and 8 and gives 8; counts of 0 and 1 give 1.
    while (length < count)
        length <<= 1;
    return length;
}

void FourierTransform(TComplexSignal& signal, bool inverse)
{
    const size_t n = signal.size();
    // The size must be a power of two; 0 passes too, since 0 & (0 - 1) is 0.
    assert((n & (n - 1)) == 0);
    if (n < 2)
        return;
    // j is i with its bits reversed, kept up by adding one from the top bit: for n = 8, i = 1
    // gives j = 4 and i = 3 gives j = 6. Testing i < j swaps each pair only once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(signal[i], signal[j]);
    }
    // The twiddle factors of each pass in double precision: repeated float multiplication
    // drifts visibly over a two-hour film's million points.
    std::vector<std::complex<float>> twiddles(n / 2);
    const double sign = inverse ? 1.0 : -1.0;
    for (size_t k = 0; k < n / 2; ++k) {
        double angle = sign * 2 * std::numbers::pi * double(k) / double(n);
        twiddles[k] = {float(std::cos(angle)), float(std::sin(angle))};
    }
    for (size_t half = 1; half < n; half <<= 1) {
        // A span of half needs twiddles[k * stride]: for n = 8 and half = 2 the stride is 2, so k
        // = 0 and 1 read entries 0 and 2.
        const size_t stride = n / (2 * half);
        for (size_t start = 0; start < n; start += 2 * half) {
            for (size_t k = 0; k < half; ++k) {
                // written out: the library's complex product checks for infinities at every step
                const std::complex<float> w = twiddles[k * stride], x = signal[start + k + half];
                const std::complex<float> odd(w.real() * x.real() - w.imag() * x.imag(),
                                              w.real() * x.imag() + w.imag() * x.real());
                std::complex<float> even = signal[start + k];
                signal[start + k] = even + odd;
                signal[start + k + half] = even - odd;
            }
        }
    }
    if (inverse) {
        const float scale = 1.0f / float(n);
        for (auto& value : signal)
            value *= scale;
    }
}
