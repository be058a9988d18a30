/*
 * Decides whether to ask for a star rating, shows the popup and stores the answer that the next
 * decision reads. ChecktoShowRateUsScreen passes the saved answer to ShouldAsk and opens the
 * screen if it agrees. Star messages then only change the pending rating; it reaches the
 * preference store when a button is pressed, together with the version or date that ShouldAsk will
 * need.
 */
#include "game/screens/rate_us_screen.h"

#include <charconv>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "game/director/gameplay_manager.h"
#include "game/rules/date_stamp.h"
#include "game/world/analytic_manager.h"
#include "game/world/game_services.h"
#include "services/app/app_facilities.h"
#include "services/prefs/preference_store.h"

namespace game {

void RateUsScreen::Awake() {
    ScreenBase::Awake();
    RegisterInstance(this);
}

void RateUsScreen::OnDestroy() {
    UnregisterInstance(this);
}

std::string RateUsScreen::AppVersion() {
    const services::AppFacilities* app = GameServices::Get().app;
    return app != nullptr ? app->Version() : std::string();
}

std::string RateUsScreen::StorePage() {
    const services::AppFacilities* app = GameServices::Get().app;
    // Uses the Android store's address scheme, with the app's identifier as the id.
    return "market://details?id=" + (app != nullptr ? app->Identifier() : std::string());
}

bool RateUsScreen::ShouldAsk(const services::PreferenceStore& prefs, std::string_view version,
                             TimePoint now) {
    const int stars = prefs.GetInt(kStarsKey, kNeverAnswered);
    // A low rating holds for one version: 2 stars given on 1.4 stay quiet on 1.4 and ask again on
    // 1.5.
    if (stars >= 0 && stars <= 3) {
        return prefs.GetStringView(kVersionKey, "") != version;
    }
    if (stars == kNeverAnswered) {
        return true;
    }
    if (stars == kMaybeLater) {
        // A missing or unreadable date means no asking. Otherwise 47 hours is too soon and 48 or
        // more is enough.
        const std::optional<TimePoint> asked = DateStamp::Parse(prefs.GetStringView(kMaybeDateKey, ""));
        return asked.has_value() && now - *asked >= std::chrono::hours(48);
    }
    // Reached by ratings of 4 and 5, which end the asking for good.
    return false;
}

void RateUsScreen::ChecktoShowRateUsScreen() {
    GameplayManager* manager = GameplayManager::instance();
    services::PreferenceStore* prefs = manager != nullptr ? manager->SaveStore() : nullptr;
    if (prefs == nullptr) {
        return;
    }
    // The same save clock stamps the maybe-later date in ButtonClick, so the 48 hours compare like
    // with like.
    if (ShouldAsk(*prefs, AppVersion(), manager->SaveClockNow())) {
        InitScreen();
    }
}

void RateUsScreen::InitScreen() {
    ScreenBase::InitScreen();
    OnScreenLoadComplete();
    if (maybeLaterGo != nullptr) {
        // Hidden at first and shown one second later by the Invoke below.
        maybeLaterGo->SetActive(false);
    }
    for (engine::UiImage* star : starsImage) {
        if (star != nullptr) {
            star->SetEnabled(true);
        }
    }
    // Matches the five lit stars, so pressing "RateUs" without touching a star counts as five.
    currStarClickNo = 5;
    Invoke("ShowMayebeLater", 1.f, [this] { ShowMayebeLater(); });
}

void RateUsScreen::ShowMayebeLater() {
    if (maybeLaterGo != nullptr) {
        maybeLaterGo->SetActive(true);
    }
}

void RateUsScreen::OnStarClick(int id) {
    for (std::size_t i = 0; i < starsImage.size(); ++i) {
        if (starsImage[i] != nullptr) {
            // The id counts from 1 and the index from 0: an id of 3 lights indexes 0, 1 and 2.
            starsImage[i]->SetEnabled(static_cast<int>(i) < id);
        }
    }
    currStarClickNo = id;
}

void RateUsScreen::OnMessage(std::string_view message) {
    constexpr std::string_view kStar = "OnStarClick";
    if (message.substr(0, kStar.size()) != kStar) {
        return;
    }
    int id = 0;
    const std::string_view digits = message.substr(kStar.size());
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // "OnStarClick4" yields 4. A missing number, or one outside 1 to 5, leaves the rating as it
    // was.
    if (result.ec == std::errc() && id >= 1 && id <= 5) {
        OnStarClick(id);
    }
}

void RateUsScreen::ButtonClick(engine::UiButton* _button) {
    if (!isUpdateInput || _button == nullptr) {
        return;
    }
    ScreenBase::ButtonClick(_button);
    GameplayManager* manager = GameplayManager::instance();
    services::PreferenceStore* store = manager != nullptr ? manager->SaveStore() : nullptr;
    if (store == nullptr) {
        return;
    }
    services::PreferenceStore& prefs = *store;
    const std::string& name = _button->name();
    // Leaving with Back counts as maybe later, so it also starts the 48-hour wait.
    if (name == "MaybeLater" || name == "Back") {
        prefs.SetInt(kStarsKey, kMaybeLater);
        prefs.SetString(kMaybeDateKey, DateStamp::Format(manager->SaveClockNow()));
    } else if (name == "RateUs") {
        AnalyticManager::Event("rate_box_tap");
        // Below four stars the version is kept for ShouldAsk to compare; from four up the store
        // page opens instead.
        if (currStarClickNo < 4) {
            prefs.SetString(kVersionKey, AppVersion());
        } else if (services::AppFacilities* app = GameServices::Get().app) {
            app->OpenUrl(StorePage());
        }
        // Stored on both paths, even when there are no app facilities to open the page.
        prefs.SetInt(kStarsKey, currStarClickNo);
    } else {
        return;
    }
    // Both answers end here, saved before the popup closes; other buttons have already returned.
    prefs.Save();
    ExitScreen();
}

void RateUsScreen::ExitScreen() {
    // The base hides the content root only when this flag is set, so setting it makes the popup
    // disappear whatever the scene chose.
    disableScreenOnAwake = true;
    ScreenBase::ExitScreen();
}

void RateUsScreen::Reflect(engine::FieldVisitor& v) {
    ScreenBase::Reflect(v);
    v.Ref("starsImage", starsImage);
    v.Ref("maybeLaterGo", maybeLaterGo);
}

}  // namespace game
