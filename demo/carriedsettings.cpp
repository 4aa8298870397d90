#include "demo/carriedsettings.h"

namespace pladeno {

std::int32_t Coord::onScreen(std::int32_t origin) const
{
    const auto raw = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(videoRelative ? raw + static_cast<std::uint32_t>(origin) : raw);
}

CarriedStep CarriedSettings::apply(const AnnotationSetting& setting)
{
    if (setting.error)
        return CarriedStep{CarriedStep::Action::Fail, *setting.error};
    const std::int64_t number = setting.number;
    switch (setting.kind) {
    case SettingKind::EditorColor: color = static_cast<std::uint32_t>(number); break;
    case SettingKind::Caption: caption = setting.text; break;
    case SettingKind::Top: infoTop = {number, true}; break;
    case SettingKind::Left: infoLeft = {number, true}; break;
    case SettingKind::Height: infoHeight = number; break;
    case SettingKind::Width: infoWidth = number; break;
    case SettingKind::GraphicName: graphicName = setting.text; break;
    case SettingKind::GraphicLeft: graphicLeft = {number, true}; break;
    case SettingKind::GraphicTop: graphicTop = {number, true}; break;
    case SettingKind::GraphicColor: graphicColor = setting.text; break;
    case SettingKind::LoadArrow: return CarriedStep{CarriedStep::Action::LoadArrow, {}};
    case SettingKind::Interactive: interactive = number != 0; break;
    case SettingKind::PictureFile: pictureName = setting.text; break;
    case SettingKind::PictureLeft: pictureLeft = number; break;
    case SettingKind::PictureTop: pictureTop = number; break;
    case SettingKind::PictureWidth: pictureWidth = number; break;
    case SettingKind::PictureHeight: pictureHeight = number; break;
    case SettingKind::PictureTransparent: pictureTransparent = number != 0; break;
    case SettingKind::LoadPicture: return CarriedStep{CarriedStep::Action::LoadPicture, {}};
    }
    return {};
}

} // namespace pladeno
