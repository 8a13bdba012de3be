// The main() of a benchmark program that needs a Qt application (offscreen unless the
// environment names a platform).
#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#define QORVA_QT_BENCHMARK_MAIN()                                  \
    int main(int argc, char** argv)                                \
    {                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))        \
            qputenv("QT_QPA_PLATFORM", "offscreen");               \
        QApplication app(argc, argv);                              \
        benchmark::Initialize(&argc, argv);                        \
        benchmark::RunSpecifiedBenchmarks();                       \
        return 0;                                                  \
    }
