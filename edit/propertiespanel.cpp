/*
 * Shows one frame's step in a form and sends what the author changes there to the annotation and
 * step editors. attach sets the project and the editors, and showFrame fills the controls from
 * them. Filling a spin box sends the same signal as typing in it, so showing_ is set meanwhile and
 * the spin box handlers do nothing while it is. The arrow list and the check box need no such
 * guard, as they are connected to signals that Qt sends for the user's actions alone.
 */
#include "edit/propertiespanel.h"

#include "edit/framescene.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>

#include <array>

namespace pladeno::edit {

namespace {

struct Named {
    const char* code;
    const char* name;
};
constexpr std::array<Named, 8> kDirections{{{"U", "Up"},
                                            {"D", "Down"},
                                            {"L", "Left"},
                                            {"R", "Right"},
                                            {"NE", "Up right"},
                                            {"NW", "Up left"},
                                            {"SE", "Down right"},
                                            {"SW", "Down left"}}};
constexpr std::array<Named, 6> kColors{
    {{"0", "black"}, {"B", "blue"}, {"G", "green"}, {"M", "magenta"}, {"R", "red"}, {"Y", "yellow"}}};

QSpinBox* number(const QString& name, int low, int high)
{
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(low, high);
    // The value is reported when typing is finished, not at each digit: 640 is one change, not 6,
    // 64 and 640.
    box->setKeyboardTracking(false);
    box->setMaximumWidth(72);
    return box;
}

} // namespace

QString arrowDescription(const std::string& name)
{
    for (const Named& direction : kDirections)
        for (const Named& color : kColors)
            if (name == std::string("A") + direction.code + color.code)
                return QStringLiteral("%1, %2").arg(QLatin1String(direction.name), QLatin1String(color.name));
    return QString::fromStdString(name);
}

KeyField::KeyField(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setPlaceholderText(QStringLiteral("press a key"));
    setToolTip(QStringLiteral("Click, then press the key the step waits for"));
}

void KeyField::showKey(int code)
{
    // With no key the text is empty and the placeholder shows instead.
    setText(code > 0 ? QString::fromStdString(keyLabel(code)) : QString());
}

bool KeyField::event(QEvent* event)
{
    // Every key is the one to record, even those the window has shortcuts for.
    if (event->type() == QEvent::ShortcutOverride) {
        // An accepted override makes Qt send the key on as an ordinary key press instead of
        // running the shortcut.
        event->accept();
        return true;
    }
    // Tab too, which would move the focus on.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void KeyField::keyPressEvent(QKeyEvent* event)
{
    const int code = playerKeyCode(event->key(), event->text(), event->modifiers() & Qt::ControlModifier);
    // Keys without a player code, such as a modifier alone, record nothing, but they are accepted
    // below all the same, so that they don't reach the parent widget.
    if (code > 0)
        emit keyRecorded(code);
    event->accept();
}

PropertiesPanel::PropertiesPanel(QWidget* parent)
    : QWidget(parent), x_(number(QStringLiteral("windowX"), -9999, 9999)),
      y_(number(QStringLiteral("windowY"), -9999, 9999)), width_(number(QStringLiteral("windowWidth"), 0, 9999)),
      height_(number(QStringLiteral("windowHeight"), 0, 9999)), arrow_(new QComboBox), kind_(new QLabel),
      key_(new KeyField), spotX_(number(QStringLiteral("spotX"), -999, 9999)),
      spotY_(number(QStringLiteral("spotY"), -999, 9999)),
      thisFrameOnly_(new QCheckBox(QStringLiteral("Interactive on this frame only"))), selected_(new QLabel)
{
    arrow_->setObjectName(QStringLiteral("arrowLook"));
    key_->setObjectName(QStringLiteral("key"));
    kind_->setObjectName(QStringLiteral("stepKind"));
    thisFrameOnly_->setObjectName(QStringLiteral("thisFrameOnly"));
    thisFrameOnly_->setToolTip(QStringLiteral(
        "Later frames with a recorded key would wait for it while interactive mode stays on; this gives the "
        "first of them an annotation that turns interactive mode off"));
    // The empty data marks "No arrow". It must stay the first entry, since showFrame falls back to
    // index 0.
    arrow_->addItem(QStringLiteral("No arrow"), QString());
    for (const Named& direction : kDirections)
        for (const Named& color : kColors) {
            const std::string name = std::string("A") + direction.code + color.code;
            arrow_->addItem(QIcon(arrowPixmap(name)), arrowDescription(name), QString::fromStdString(name));
        }
    auto* place = new QHBoxLayout;
    auto* size = new QHBoxLayout;
    for (QSpinBox* box : {x_, y_, width_, height_}) {
        (box == x_ || box == y_ ? place : size)->addWidget(box);
        connect(box, &QSpinBox::valueChanged, this, [this] { placeWindow(); });
    }
    auto* spot = new QHBoxLayout;
    spot->addWidget(spotX_);
    spot->addWidget(spotY_);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Window X, Y"), place);
    form->addRow(QStringLiteral("Width, height"), size);
    form->addRow(QStringLiteral("Arrow"), arrow_);
    form->addRow(QStringLiteral("Step"), kind_);
    form->addRow(QStringLiteral("Key"), key_);
    form->addRow(QStringLiteral("Click spot X, Y"), spot);
    form->addRow(thisFrameOnly_);
    form->addRow(QStringLiteral("Arrow keys move"), selected_);

    connect(arrow_, &QComboBox::activated, this, [this](int index) {
        if (!annotations_)
            return;
        const QString name = arrow_->itemData(index).toString();
        // Takes the item's code apart again: "ANER" gives the direction "NE" and the colour "R".
        // The direction has one or two letters, so it is what lies between the first and the last
        // character. "No arrow" passes two empty strings.
        annotations_->setArrow(frame_, name.isEmpty() ? std::string() : name.mid(1, name.size() - 2).toStdString(),
                               name.isEmpty() ? std::string() : name.right(1).toStdString());
    });
    connect(key_, &KeyField::keyRecorded, this, [this](int code) {
        if (steps_)
            steps_->setKey(frame_, code);
    });
    for (QSpinBox* box : {spotX_, spotY_})
        connect(box, &QSpinBox::valueChanged, this, [this] {
            if (steps_ && !showing_)
                steps_->setClickSpot(frame_, QPoint(spotX_->value(), spotY_->value()));
        });
    connect(thisFrameOnly_, &QCheckBox::clicked, this, [this](bool on) {
        // Off again is the undo of the annotation it made.
        if (steps_ && on)
            steps_->endInteractiveAfter(frame_);
        // The click has already flipped the box, so it is set again from what the step now holds.
        // Switching it off by hand therefore does not last.
        showFrame(frame_);
    });
    // Begins in the state without a folder, with the controls disabled and the labels filled.
    attach(nullptr, nullptr, nullptr, {});
}

void PropertiesPanel::attach(DemoProject* project, AnnotationEditor* annotations, StepEditor* steps, QSize screen)
{
    project_ = project;
    annotations_ = annotations;
    steps_ = steps;
    screen_ = screen;
    // What was chosen belonged to the project before, so the arrow keys go back to stepping
    // frames.
    setTarget(std::nullopt);
    showFrame(0);
}

void PropertiesPanel::setTarget(std::optional<NudgeTarget> target)
{
    target_ = target;
    static const std::array<QString, 3> names{QStringLiteral("the window"), QStringLiteral("the arrow"),
                                              QStringLiteral("the picture")};
    // The target's value is the index, so names must keep the order of NudgeTarget's values and
    // gain an entry with each new one.
    selected_->setText(target ? names[static_cast<std::size_t>(*target)]
                              : QStringLiteral("frames"));
    selected_->setToolTip(QStringLiteral("Click the window's title bar, the arrow or the picture to move it with the "
                                         "arrow keys (Shift: 10 pixels); Escape to step frames again"));
}

void PropertiesPanel::placeWindow()
{
    if (showing_ || !annotations_ || !project_)
        return;
    // The boxes count from the video's top left corner, while place takes screen coordinates. With
    // the origin at 100, 50, an X of 30 is placed at 130, and showFrame subtracts the same origin
    // to show 30 again.
    const QPoint origin = project_->videoOrigin(screen_);
    annotations_->place(frame_, QRect(origin + QPoint(x_->value(), y_->value()), QSize(width_->value(), height_->value())));
}

void PropertiesPanel::showFrame(std::int32_t frame)
{
    // Set before the first setValue and cleared after the last. Otherwise X would be written back
    // while Y, width and height still hold the numbers of the frame shown before.
    showing_ = true;
    frame_ = frame;
    // Without an annotation editor the empty Read counts as no annotation. Once there is one,
    // project_ is used below without a check, so attach must be given both or neither.
    const AnnotationEditor::Read read = annotations_ ? annotations_->read(frame) : AnnotationEditor::Read{};
    const bool annotated = read.annotation != nullptr;
    for (QWidget* control : std::initializer_list<QWidget*>{x_, y_, width_, height_, arrow_})
        control->setEnabled(annotated);
    const std::string* line = project_ ? project_->script().line(frame) : nullptr;
    // The key and the click spot live in the frame script, so they depend on the frame having a
    // line there, not on an annotation.
    key_->setEnabled(line != nullptr);
    spotX_->setEnabled(line != nullptr);
    spotY_->setEnabled(line != nullptr);
    if (annotated) {
        const InfoPlacement placement = project_->placementAt(frame, screen_);
        const QPoint origin = project_->videoOrigin(screen_);
        x_->setValue(placement.outer.left() - origin.x());
        y_->setValue(placement.outer.top() - origin.y());
        width_->setValue(placement.outer.width());
        height_->setValue(placement.outer.height());
        const std::string name = placement.arrowColor.empty() ? std::string() : placement.arrowName + placement.arrowColor;
        // findData gives -1 for a name that is not in the list, which max turns into 0, the "No
        // arrow" entry.
        arrow_->setCurrentIndex(name.empty() ? 0 : std::max(0, arrow_->findData(QString::fromStdString(name))));
    }
    // A frame without a key gives 0, which empties the field.
    key_->showKey(project_ ? project_->keyAt(frame).value_or(0) : 0);
    const std::optional<QPoint> spot = project_ ? project_->pointerAt(frame) : std::nullopt;
    spotX_->setValue(spot ? spot->x() : 0);
    spotY_->setValue(spot ? spot->y() : 0);
    // The annotation's last block decides whether the step is interactive.
    const bool interactive = annotated && read.annotation->blocks.back().interactive;
    QString kind = annotated ? QStringLiteral("message, closed with Space") : QStringLiteral("no annotation");
    // An interactive step with a recorded key waits for that key, and one without waits for a
    // click.
    if (interactive)
        kind = project_->keyAt(frame).value_or(0) > 0 ? QStringLiteral("key step") : QStringLiteral("click step");
    kind_->setText(kind);
    // The box can be ticked while a later wait is carried over from this frame. When none is, it
    // shows ticked and disabled, as there is nothing left to end.
    thisFrameOnly_->setEnabled(interactive && steps_ && steps_->carriedWait(frame));
    thisFrameOnly_->setChecked(interactive && steps_ && !steps_->carriedWait(frame));
    showing_ = false;
}

} // namespace pladeno::edit
