// Reading and laying out a 200 KB LibreOffice RTF with a picture, as the
// information window does for an annotation. Goal: under 20 ms in all.
// Usage: rtf_bench [file.rtf] (default: bench/data/lo-large.rtf of the source tree).
#include "rtf/rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Takes a copy, so sorting leaves the caller's order alone. For an even count it gives the upper
// of the two middle values, index 20 of 40. The list must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Falls back to the offscreen platform when the variable is unset or empty, and must run
    // before the QApplication reads it.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(PLADENO_SOURCE_DIR "/bench/data/lo-large.rtf");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    // Only a view into bytes, which therefore has to stay alive and unchanged through all rounds.
    const std::string_view rtf(bytes.constData(), static_cast<std::size_t>(bytes.size()));

    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> reads, layouts, totals;
    int blocks = 0;
    for (int round = 0; round < 40; ++round) {
        const auto t0 = Clock::now();
        // A fresh document each round, so no layout is carried over from the round before.
        auto doc = pladeno::readRtf(rtf);
        const auto t1 = Clock::now();
        // The information window's editor at its designed width.
        doc->setTextWidth(219);
        // Asking for the size makes Qt finish the layout, which it may otherwise put off, so the
        // work falls before t2.
        const QSizeF size = doc->documentLayout()->documentSize();
        const auto t2 = Clock::now();
        reads.push_back(ms(t1 - t0));
        layouts.push_back(ms(t2 - t1));
        // Kept as its own list because the median of the sums need not equal the sum of the two
        // medians.
        totals.push_back(ms(t2 - t0));
        blocks = doc->blockCount();
        (void)size;
    }
    std::printf("rtf_bench: %s, %lld bytes, %d blocks\n", qPrintable(path), static_cast<long long>(bytes.size()),
                blocks);
    std::printf("  read   median %.2f ms  min %.2f ms\n", median(reads), *std::min_element(reads.begin(), reads.end()));
    std::printf("  layout median %.2f ms  min %.2f ms\n", median(layouts),
                *std::min_element(layouts.begin(), layouts.end()));
    std::printf("  total  median %.2f ms  min %.2f ms  (goal < 20 ms)\n", median(totals),
                *std::min_element(totals.begin(), totals.end()));
    return 0;
}
