// The author's tools around the editor window: the step list and the
// properties panel, the menu bar with every command, find and replace,
// trimming and holding frames, preview in place and the player from the
// shown frame, the checker's findings kept up to date while editing, and
// the window's layout and frame remembered per folder.
#pragma once

#include "edit/stepeditor.h"
#include "edit/trim.h"

#include <QObject>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QMenu;

namespace pladeno::edit {

class EditorWindow;
class FindReplace;
class ProblemsPanel;
class PropertiesPanel;
class StepList;

class EditorTools : public QObject {
    Q_OBJECT
public:
    explicit EditorTools(EditorWindow& window);
    ~EditorTools() override;

    StepEditor* stepEditor() const { return steps_.get(); }
    PropertiesPanel* properties() const { return properties_; }
    StepList* stepList() const { return stepList_; }

    // Takes frames `first` to `last` out of the folder, or shows frame
    // `frame` `extra` more times, as one undo step; false (the reason
    // reported) when nothing was changed.
    bool trim(std::int32_t first, std::int32_t last);
    bool hold(std::int32_t frame, std::int32_t extra);

    // Plays from the shown frame in the frame view at the recording's pace
    // until the end, an edit or a second call.
    void togglePreview();
    bool previewing() const { return preview_.isActive(); }
    // The player started full screen from the shown frame, on the folder
    // with the unsaved edits.
    void playFullScreen();
    // Lists the checker's findings on the folder as edited, now.
    void checkNow();

    // Replaceable so tests answer without a dialog: the frames to cut
    // (first, last) and how long to hold (extra frames).
    std::function<std::optional<std::pair<std::int32_t, std::int32_t>>(std::int32_t frame, std::int32_t frames)>
        chooseCut;
    std::function<std::optional<std::int32_t>()> chooseHold;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void folderOpened();
    void frameShown(std::int32_t frame);
    void buildMenus();
    void enableControls();
    void rememberLayout();
    void restoreLayout();
    void previewStep();
    bool runTrim(const TrimPlan& plan, const QString& text, std::int32_t showAfter);
    QString settingsGroup() const;

    EditorWindow& window_;
    std::unique_ptr<StepEditor> steps_;
    StepList* stepList_;
    PropertiesPanel* properties_;
    FindReplace* find_;
    ProblemsPanel* problems_ = nullptr;
    QTimer checkTimer_;
    QTimer preview_;
    std::unique_ptr<QTemporaryDir> playCopy_;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    // Enabled with a folder open; disabled without one, else left to the
    // window; enabled on an annotated frame.
    std::vector<QAction*> needFolder_;
    std::vector<QAction*> windowManaged_;
    std::vector<QAction*> needAnnotation_;
    bool restoring_ = false;
    QString restoredFolder_;
};

} // namespace pladeno::edit
