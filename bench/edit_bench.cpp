// The editor on a long recording: opening a folder of 10,000 frames at
// 1024x768 (video header, frame script, annotation list and the first
// frame) and cutting 1,000 frames out of it (the video re-encoded, the
// script and annotations rewritten beside the folder).
// Usage: edit_bench FOLDER  (made on the first run, kept for the next)
#include "demo/framescriptwriter.h"
#include "edit/demoproject.h"
#include "edit/trim.h"
#include "record/aviwriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 10000;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A screen recording's kind of picture: a still desktop with a small part
// that changes from frame to frame.
void makeFolder(const QString& folder)
{
    QDir().mkpath(folder);
    const std::string video = QDir(folder).filePath(QStringLiteral("1.avi")).toStdString();
    pladeno::AviWriter writer(video, kWidth, kHeight, 10, 1, "zmbv");
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(QColor(58, 110, 165));
    std::ofstream script(QDir(folder).filePath(QStringLiteral("1.dat")).toStdString(), std::ios::binary);
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int y = 300; y < 320; ++y)
            for (int x = 0; x < 200; ++x)
                picture.setPixel(x + (frame % 800), y, qRgb(frame % 256, 40, 200));
        writer.writeFrame(picture.constBits(), static_cast<int>(picture.bytesPerLine()), frame);
        script << pladeno::frameScriptLine({frame % kWidth, 300}, frame % 500 == 7 ? 65 : 0);
    }
    writer.finish();
    for (int frame = 50; frame < kFrames; frame += 100) {
        std::ofstream rtf(QDir(folder).filePath(QString::number(frame) + QStringLiteral(".rtf")).toStdString(),
                          std::ios::binary);
        rtf << "{\\rtf1 step}\r\nEDCOLOR\r\nclWhite\r\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: edit_bench FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QFile::exists(QDir(folder).filePath(QStringLiteral("1.avi")))) {
        const auto start = Clock::now();
        makeFolder(folder);
        std::printf("made %d frames at %dx%d in %.0f ms\n", kFrames, kWidth, kHeight, msSince(start));
    }
    const std::unique_ptr<pladeno::VideoOpener> opener = pladeno::makeFfmpegVideoOpener();
    auto start = Clock::now();
    pladeno::edit::DemoProject project(folder, *opener);
    const QImage first = project.frame(0);
    project.playthrough({});
    std::printf("open %d frames: %.1f ms\n", project.frameCount(), msSince(start));

    QTemporaryDir target;
    start = Clock::now();
    const pladeno::edit::TrimPlan plan = pladeno::edit::TrimPlan::cut(project.frameCount(), 4000, 4999);
    pladeno::edit::writeTrimmed(pladeno::DemoFolder::ofFolder(QFile::encodeName(folder).toStdString()), plan,
                                QFile::encodeName(target.path()).toStdString(), *opener);
    std::printf("trim 1000 of %d frames: %.0f ms\n", project.frameCount(), msSince(start));
    return first.isNull() ? 1 : 0;
}
