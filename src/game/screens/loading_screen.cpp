/*
 * Drives a progress bar whose value comes from elapsed time, not from measured loading work.
 * LateUpdate adds up unscaled time while the screen shows, and ShowProgress turns it into a bar
 * share and a dot count. DelayExitLoadingScreen switches the bar from its waiting curve to a
 * straight run up to full and schedules ExitScreen, which resets the factory speed and stops the
 * updates.
 */
#include "game/screens/loading_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/director/gameplay_manager.h"

namespace game {

namespace {
constexpr std::array<std::string_view, 4> kLoadingTexts = {"Loading", "Loading.", "Loading..", "Loading..."};
}

LoadingScreen::LoadingScreen() {
    // Shown at launch: its content is not hidden when it is first enabled.
    disableScreenOnAwake = false;
}

void LoadingScreen::Awake() {
    ScreenBase::Awake();
    RegisterInstance(this);
    ShowProgress();
}

void LoadingScreen::Start() {
    ScreenBase::Start();
    // If the content is already hidden at start, the clock must not run, as m_showing begins true.
    if (screenBaseObj != nullptr && !screenBaseObj->activeSelf()) {
        m_showing = false;
    }
}

void LoadingScreen::OnDestroy() {
    UnregisterInstance(this);
}

void LoadingScreen::InitScreen() {
    ScreenBase::InitScreen();
    OnScreenLoadComplete();
    m_showing = true;
    m_shownFor = 0.0;
    m_closeStartedAt = -1.0;
    ShowProgress();
}

void LoadingScreen::DelayExitLoadingScreen() {
    m_closeStartedAt = m_shownFor;
    // The closing run starts from the share reached so far, so the bar doesn't jump.
    m_progressAtClose = m_progress;
    Invoke("ExitScreen", kExitDelaySeconds, [this] { ExitScreen(); });
}

void LoadingScreen::ExitScreen() {
    disableScreenOnAwake = true;
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->ResetFactorySpeed();
    }
    ScreenBase::ExitScreen();
    m_showing = false;
}

void LoadingScreen::LateUpdate() {
    if (!m_showing) {
        return;
    }
    m_shownFor += static_cast<double>(time().unscaledDeltaTime());
    ShowProgress();
}

void LoadingScreen::ShowProgress() {
    if (m_closeStartedAt < 0.0) {
        // After 4 seconds this gives 0.9 * (1 - 1/e), about 0.57; it approaches 0.9 but doesn't
        // fill the bar.
        m_progress = kWaitingShare * (1.f - std::exp(-static_cast<float>(m_shownFor) / kWaitingTimeConstant));
    } else {
        const float k =
            std::clamp(static_cast<float>(m_shownFor - m_closeStartedAt) / kExitDelaySeconds, 0.f, 1.f);
        // Closing from 0.57, 1.5 of the 3 seconds make k 0.5 and the bar about 0.78. The clamp on
        // k holds it at 1 if the exit comes late.
        m_progress = m_progressAtClose + (1.f - m_progressAtClose) * k;
    }
    if (progressFill != nullptr) {
        progressFill->SetFillAmount(m_progress);
    }
    if (progressText != nullptr) {
        const int dots = static_cast<int>(m_shownFor / kDotSeconds) % static_cast<int>(kLoadingTexts.size());
        // The text is set only when the step changes: 1.0 second gives step 2, "Loading..", and
        // 1.7 seconds wraps round to step 0.
        if (dots != m_dots) {
            m_dots = dots;
            progressText->SetText(kLoadingTexts[static_cast<std::size_t>(dots)]);
        }
    }
}

void LoadingScreen::Reflect(engine::FieldVisitor& v) {
    ScreenBase::Reflect(v);
    v.Ref("progressFill", progressFill);
    v.Ref("progressText", progressText);
}

}  // namespace game
