// A demo folder for the editor's tests: a 128 x 48 video of 30 frames that
// show their own numbers, a frame script with the pointer moving right, and
// helpers to write and read its files and the settings the player reads.
#pragma once

#include "demo/annotationfile.h"
#include "edit/annotationeditor.h"
#include "tests/video/avifixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <map>

namespace pladeno::testing {

class DemoFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        AviRecipe recipe;  // 128 x 48, 30 frames
        writeTestAvi(path("1.avi").toStdString(), recipe);
        QFile script(path("1.dat"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        for (int frame = 0; frame < 30; ++frame)
            script.write(QStringLiteral("Mouse X=%1 Y=0020\r\n").arg(frame * 2, 4, 10, QChar('0')).toLatin1());
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    void writeFile(const QString& name, const std::string& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    std::string readFile(const QString& name) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll().toStdString();
    }

    // The last value of each setting in an annotation file, as the player reads it.
    std::map<SettingKind, AnnotationSetting> settingsOf(const QString& name) const
    {
        std::map<SettingKind, AnnotationSetting> settings;
        for (const AnnotationSetting& s : readAnnotationFile(readFile(name)).settings)
            settings[s.kind] = s;
        return settings;
    }

    QTemporaryDir dir;
};

// The folder open as the editor holds it, with its edits on an undo stack.
// Any error reported fails the test unless a test expects it.
class OpenDemo : public DemoFolder {
protected:
    void SetUp() override
    {
        DemoFolder::SetUp();
        open();
    }

    void open()
    {
        editor.reset();
        project = std::make_unique<edit::DemoProject>(dir.path(), *opener);
        editor = std::make_unique<edit::AnnotationEditor>(*project, undo, QSize(1024, 768));
        editor->reportError = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
    }

    // Types into the frame's message as the message editor does: one step
    // of the document's own undo.
    void type(std::int32_t frame, const QString& text)
    {
        editor->watchMessage(frame);
        QTextCursor cursor(editor->read(frame).annotation->message.get());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }

    std::unique_ptr<VideoOpener> opener = makeFfmpegVideoOpener();
    std::unique_ptr<edit::DemoProject> project;
    QUndoStack undo;
    std::unique_ptr<edit::AnnotationEditor> editor;
};

} // namespace pladeno::testing
