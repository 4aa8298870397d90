/*
 * Makes playback wait for a recorded key and judges clicks near a recorded spot, with hints after
 * repeated misses. The steps and the window handlers communicate through PlayerState: KeyStep sets
 * WaitingForKey and pumps messages until a key handler clears it, while FormMouseDown stores a
 * click that ClickStep judges on a later pass. The key handlers and both steps do nothing unless
 * Interactive is set, and a hit in ClickStep clears it.
 */
#include "interaction/interaction.h"

#include "script/framescript.h"

namespace pladeno {

std::string KeyName(std::int32_t code, KeyNames names)
{
    if (names == KeyNames::Full) {
        if (code == 8)
            return "Backspace";
        if (code == 9)
            return "Tab";
    }
    if (code == 13)
        return "Enter";
    return std::string(1, KeyCharacter(code));
}

std::string KeyHintText(const std::string& name)
{
    return "Press \"" + name + "\".";
}

char KeyCharacter(std::int32_t code)
{
    return static_cast<char>(static_cast<std::uint32_t>(code) & 0xFFu);
}

char UpCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool InHitBox(const PlayerState& state, Point p)
{
    // Widened to 64 bits before adding, so the sum cannot overflow. VideoLeft 100 and RecordedX
    // 200 give 300, which accepts x from 276 to 324.
    const std::int64_t cx = std::int64_t{state.VideoLeft} + state.RecordedX;
    const std::int64_t cy = std::int64_t{state.VideoTop} + state.RecordedY;
    return cx - 25 < p.x && p.x < cx + 25 && cy - 15 < p.y && p.y < cy + 15;
}

Point HitBoxCorner(const PlayerState& state)
{
    return {state.VideoLeft + state.RecordedX - 25, state.VideoTop + state.RecordedY - 15};
}

Interaction::Interaction(PlayerState& state, Desktop& desktop, InteractionView& view)
    : state_(state), desktop_(desktop), view_(view)
{
}

void Interaction::KeyStep()
{
    if (!state_.Interactive)
        return;
    LookupKey(state_, state_.FrameIndex);
    if (state_.ExpectedKey <= 0)
        return;
    state_.WaitingForKey = true;
    // Sleeps on the event queue rather than spinning; the ways out end the
    // program through `ending`, so the wait gives up then too.
    while (state_.WaitingForKey && !desktop_.ending())
        desktop_.pump(PumpMode::WaitForEvents);
}

void Interaction::ClickStep()
{
    if (!state_.Interactive || !FrameLine(state_, state_.FrameIndex))
        return;
    LookupKey(state_, state_.FrameIndex);
    if (!LookupPosition(state_, state_.FrameIndex))
        return;
    if (!state_.ClickPending)
        return;
    if (InHitBox(state_, state_.ClickPoint)) {
        view_.hideInfo();
        state_.ClickPending = false;
        // With Interactive off, KeyStep no longer waits and the key handlers ignore keys until it
        // is set again.
        state_.Interactive = false;
        state_.ClickMisses = 0;
    } else if (state_.ClickMisses <= 2) {
        // FormMouseDown has already counted this press. From zero, a first miss stands at 1 after
        // the press and 2 here; the second press makes 3, so that miss flashes the hint instead.
        desktop_.beep();
        ++state_.ClickMisses;
        state_.ClickPending = false;
    } else {
        // The count stays, so every further miss flashes again.
        FlashClickHint();
        state_.ClickPending = false;
        desktop_.beep();
    }
}

void Interaction::ShowKeyHint(const std::string& name)
{
    view_.showKeyHint(KeyHintText(name));
    desktop_.pump(PumpMode::AllEvents);
    desktop_.sleep(kKeyHintMs);
    view_.closeKeyHint();
}

void Interaction::FlashClickHint()
{
    const Point at = HitBoxCorner(state_);
    // Two rounds of drawing and wiping sleep 2000 ms in all; the loop leaves right after the third
    // drawing.
    for (int shown = 1; shown <= 3; ++shown) {
        view_.drawClickText(kClickText, at);
        desktop_.pump(PumpMode::AllEvents);
        if (shown == 3)
            break;
        desktop_.sleep(kClickFlashMs);
        view_.repaintFrame();
        desktop_.sleep(kClickFlashMs);
    }
}

bool Interaction::matchesExpected(char key) const
{
    return UpCase(key) == UpCase(KeyCharacter(state_.ExpectedKey));
}

void Interaction::FormKeyPressPlayer(char key)
{
    if (!state_.Interactive)
        return;
    if (matchesExpected(key)) {
        state_.WaitingForKey = false;
        state_.KeyMisses = 0;
    } else if (state_.WaitingForKey) {
        // A wrong key that types a character counts here and again at its release in FormKeyUp, so
        // from zero the second such key reaches 3 at its press and brings the hint.
        ++state_.KeyMisses;
        if (state_.KeyMisses > 2)
            ShowKeyHint(KeyName(state_.ExpectedKey, KeyNames::Full));
    }
}

void Interaction::FormKeyPressInfo(char key)
{
    if (!state_.Interactive)
        return;
    if (matchesExpected(key)) {
        state_.KeyMisses = 0;
        state_.WaitingForKey = false;
        state_.ExpectedKey = 0;
        view_.closeInfo();
    } else {
        // Counts whether or not WaitingForKey is set; the hint also needs a positive ExpectedKey,
        // since otherwise there is no key to name.
        ++state_.KeyMisses;
        if (state_.KeyMisses > 2 && state_.ExpectedKey > 0)
            ShowKeyHint(KeyName(state_.ExpectedKey, KeyNames::EnterOnly));
    }
}

void Interaction::FormKeyUp(int vk)
{
    if (!state_.Interactive)
        return;
    if (vk == 9 && state_.ExpectedKey == 9) {
        state_.WaitingForKey = false;
        state_.KeyMisses = 0;
    } else if (state_.WaitingForKey) {
        ++state_.KeyMisses;
        if (state_.KeyMisses > 2)
            ShowKeyHint(KeyName(state_.ExpectedKey, KeyNames::Full));
    }
}

void Interaction::FormMouseDown()
{
    if (!state_.Interactive)
        desktop_.beep();
    if (view_.infoVisible())
        view_.showInfoAgain();
    ++state_.ClickMisses;
    state_.ClickPending = true;
    // Stored at the press, so moving the mouse before ClickStep runs does not change the result.
    state_.ClickPoint = desktop_.cursorPos();
}

} // namespace pladeno
