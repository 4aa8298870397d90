/*
 * Turns a Lesson into the JSON and the script that hand it to the web page, and works out the
 * stage rectangles and the fallback title. lessonScript wraps lessonJson, which fills one
 * QJsonObject, takes each visit from visitObject and serialises the whole at the end. The stage is
 * written just as the lesson holds it, so it has to be set, for example from stageAround or
 * screenStage, before the JSON is made.
 */
#include "export/lesson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace pladeno::web {

namespace {

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QJsonObject rect(const LessonRect& r)
{
    // The casts are needed because std::int64_t may be a different type from qint64, which would
    // leave the choice of QJsonValue constructor ambiguous.
    return QJsonObject{{"left", qint64(r.left)}, {"top", qint64(r.top)}, {"width", qint64(r.width)},
                       {"height", qint64(r.height)}};
}

QJsonObject placed(const Placed& p)
{
    QJsonObject o = rect(p.place);
    o.insert("src", text(p.src));
    o.insert("alt", text(p.alt));
    return o;
}

QString actionName(VisitAction action)
{
    switch (action) {
    case VisitAction::Watch: return QStringLiteral("watch");
    case VisitAction::Space: return QStringLiteral("space");
    case VisitAction::Key: return QStringLiteral("key");
    case VisitAction::Click: return QStringLiteral("click");
    case VisitAction::Quit: return QStringLiteral("quit");
    }
    return QStringLiteral("watch");
}

QJsonObject visitObject(const Visit& v)
{
    QJsonObject o{{"frame", v.frame}, {"action", actionName(v.action)}};
    if (v.caption)
        o.insert("caption", text(*v.caption));
    if (v.html)
        o.insert("html", text(*v.html));
    if (v.window)
        o.insert("window", rect(*v.window));
    if (v.background)
        o.insert("background", text(*v.background));
    if (v.arrow)
        o.insert("arrow", placed(*v.arrow));
    if (!v.pictures.empty()) {
        QJsonArray pictures;
        for (const Placed& p : v.pictures)
            pictures.append(placed(p));
        o.insert("pictures", pictures);
    }
    // Key and spot depend on the action, not on their own values: a key code left on a Click visit
    // is not written, while key 0 on a Key visit is.
    if (v.action == VisitAction::Key)
        o.insert("key", v.key);
    if (v.action == VisitAction::Click)
        o.insert("spot", QJsonObject{{"x", v.spot.x}, {"y", v.spot.y}});
    return o;
}

} // namespace

LessonRect stageAround(const Lesson& lesson)
{
    // The bounds start as the video itself, so left and top can only fall, right and bottom only
    // grow. A 640 by 480 video with a 100 by 50 window at -20, 10 gives left -20, top 0, width
    // 660, height 480.
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = lesson.video.width;
    std::int64_t bottom = lesson.video.height;
    const auto take = [&](const LessonRect& r) {
        if (r.width <= 0 || r.height <= 0)
            return;
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        right = std::max(right, r.left + r.width);
        bottom = std::max(bottom, r.top + r.height);
    };
    for (const Visit& v : lesson.visits) {
        if (v.window)
            take(*v.window);
        if (v.arrow)
            take(v.arrow->place);
        for (const Placed& p : v.pictures)
            take(p.place);
    }
    return LessonRect{left, top, right - left, bottom - top};
}

LessonRect screenStage(Size screen, Point origin, Size video)
{
    // Subtracting the origin turns screen positions into video pixels, in 64 bits so that 32-bit
    // coordinates cannot overflow. A 1920 by 1080 screen with an 800 by 600 video at 100, 50 gives
    // the edges -100, -50, 1820 and 1030.
    const std::int64_t left = std::min<std::int64_t>(0, -std::int64_t{origin.x});
    const std::int64_t top = std::min<std::int64_t>(0, -std::int64_t{origin.y});
    const std::int64_t right = std::max<std::int64_t>(video.width, std::int64_t{screen.width} - origin.x);
    const std::int64_t bottom = std::max<std::int64_t>(video.height, std::int64_t{screen.height} - origin.y);
    return LessonRect{left, top, right - left, bottom - top};
}

std::string lessonJson(const Lesson& lesson)
{
    // A zero denominator gives rate 0, since the division would yield a value JSON cannot hold.
    QJsonObject o{
        {"version", 1},
        {"id", text(lesson.id)},
        {"title", text(lesson.title)},
        {"video", QJsonObject{{"width", lesson.video.width}, {"height", lesson.video.height}}},
        {"stage", rect(lesson.stage)},
        {"frames", lesson.frames},
        {"rate", lesson.rateDenominator ? double(lesson.rateNumerator) / double(lesson.rateDenominator) : 0.0},
        {"period", qint64(lesson.periodMs)},
        {"pace", text(lesson.pace)},
    };
    QJsonArray renditions;
    for (const Rendition& r : lesson.renditions)
        renditions.append(QJsonObject{{"src", text(r.src)}, {"type", text(r.type)}});
    o.insert("renditions", renditions);
    QJsonArray pointer;
    // A frame without a position becomes null, not a gap, so the array index stays the frame
    // number.
    for (const std::optional<Point>& p : lesson.pointer)
        pointer.append(p ? QJsonValue(QJsonObject{{"x", p->x}, {"y", p->y}}) : QJsonValue(QJsonValue::Null));
    o.insert("pointer", pointer);
    QJsonArray visits;
    for (const Visit& v : lesson.visits)
        visits.append(visitObject(v));
    o.insert("visits", visits);
    if (lesson.lms)
        o.insert("lms", text(*lesson.lms));
    if (lesson.mode)
        o.insert("mode", text(*lesson.mode));
    if (!lesson.modes.empty()) {
        QJsonArray modes;
        for (const std::string& m : lesson.modes)
            modes.append(text(m));
        o.insert("modes", modes);
    }
    if (lesson.tries)
        o.insert("tries", *lesson.tries);
    if (lesson.mastery)
        o.insert("mastery", *lesson.mastery);

    const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    std::string out;
    out.reserve(static_cast<std::size_t>(json.size()));
    // '<' only ever stands inside strings in JSON, where \u003c means the same.
    for (char c : json) {
        if (c == '<')
            out += "\\u003c";
        else
            out += c;
    }
    return out;
}

std::string lessonScript(const Lesson& lesson)
{
    return "// A Pladeno lesson, written by pladeno-export.\n'use strict';\nglobalThis.PLADENO_LESSON = "
        + lessonJson(lesson) + ";\n";
}

std::string lessonTitle(const std::string& demoPrefix)
{
    std::string path = demoPrefix;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    // Without a slash, find_last_of gives npos and adding 1 wraps to 0, so the whole path is the
    // name. demos/intro/ gives intro; slashes alone give the fallback.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return name.empty() || name == "." ? "Pladeno" : name;
}

} // namespace pladeno::web
