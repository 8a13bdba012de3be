// The fast Fourier transform of a power-of-two length, in place, for correlating long
// signals (the captions against the film's speech) in N log N steps.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

using TComplexSignal = std::vector<std::complex<float>>;

// The smallest power of two that is at least count (1 for 0).
size_t FourierLength(size_t count);

// Transforms signal (its size a power of two) in place; inverse runs the backward transform
// and divides by the length, so that forward then inverse gives the signal back.
void FourierTransform(TComplexSignal& signal, bool inverse = false);
