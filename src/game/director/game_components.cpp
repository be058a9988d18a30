/*
 * Fills a component registry with the game's component types, each under a text name. One function
 * does it all in a single straight pass: the engine's own components go in first, then the game's,
 * with no condition that could leave one out. The registry passed in is the only thing it changes.
 * Each type is given as a template argument and its name as a separate string, so the compiler
 * checks the type but cannot notice a misspelt name.
 */
#include "game/director/game_components.h"

#include "engine/audio/audio_source.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "game/director/ad_mediation_controller.h"
#include "game/director/ads_manager.h"
#include "game/director/gameplay_manager.h"
#include "game/director/leader_board_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/main_director.h"
#include "game/director/notification_manager.h"
#include "game/director/r_config_manager.h"
#include "game/director/services_diagnostics.h"
#include "game/distribution/traffic_cars.h"
#include "game/distribution/traffic_lines.h"
#include "game/distribution/traffic_manager.h"
#include "game/distribution/traffic_pool.h"
#include "game/distribution/truck.h"
#include "game/distribution/truck_check_trigger.h"
#include "game/distribution/truck_exit_ui.h"
#include "game/distribution/truck_exit_ui_pool.h"
#include "game/distribution/truck_fill_ui.h"
#include "game/distribution/truck_pool.h"
#include "game/distribution/truck_render.h"
#include "game/distribution/truck_route.h"
#include "game/distribution/waypoint.h"
#include "game/factory/conveyor_stop_pos.h"
#include "game/factory/factory_building.h"
#include "game/factory/factory_candy.h"
#include "game/factory/factory_cheese.h"
#include "game/factory/factory_cola.h"
#include "game/factory/factory_conveyor.h"
#include "game/factory/factory_mobile.h"
#include "game/factory/factory_teddy.h"
#include "game/factory/factory_watch.h"
#include "game/factory/human_pool.h"
#include "game/factory/human_worker.h"
#include "game/factory/loading_area.h"
#include "game/factory/loading_thief.h"
#include "game/factory/loading_worker.h"
#include "game/factory/manager_human.h"
#include "game/factory/next_factory_ui.h"
#include "game/factory/package.h"
#include "game/factory/process_fill_ui.h"
#include "game/factory/process_line.h"
#include "game/factory/process_line_candy.h"
#include "game/factory/process_line_cheese.h"
#include "game/factory/process_line_cola.h"
#include "game/factory/process_line_mobile.h"
#include "game/factory/process_line_teddy.h"
#include "game/factory/process_line_watch.h"
#include "game/factory/thief_route.h"
#include "game/factory/upgrade_cost.h"
#include "game/factory/worker_pool.h"
#include "game/screens/ad_card_view.h"
#include "game/screens/boost_screen.h"
#include "game/screens/factory_purchase_screen.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/gui_base.h"
#include "game/screens/gui_button.h"
#include "game/screens/gui_controller.h"
#include "game/screens/gui_move.h"
#include "game/screens/hire_manager_screen.h"
#include "game/screens/loading_screen.h"
#include "game/screens/preloader_screen.h"
#include "game/screens/production_upgrade_screen.h"
#include "game/screens/rate_us_screen.h"
#include "game/screens/screen_fade.h"
#include "game/screens/settings_screen.h"
#include "game/screens/top_banner_ui.h"
#include "game/screens/truck_upgrade_screen.h"
#include "game/screens/ui_pulse.h"
#include "game/screens/welcome_back_screen.h"
#include "game/tutorial/tutorial_childs.h"
#include "game/tutorial/tutorial_manager.h"
#include "game/tutorial/tutorial_screen.h"
#include "game/tutorial/tutorial_state.h"
#include "game/tutorial/tutorial_trigger.h"
#include "game/world/analytic_manager.h"
#include "game/world/attribution_test.h"
#include "game/world/audio_manager.h"
#include "game/world/camera_move.h"
#include "game/world/game_object_pool.h"
#include "game/world/number_handler_component.h"
#include "game/world/object_random_shake.h"
#include "game/world/pointer_bob.h"
#include "game/world/pooled_particle_system.h"
#include "game/world/rv_button_anim.h"
#include "game/world/simple_blinker.h"
#include "game/world/social_sdk_manager.h"
#include "game/world/touch_particle_effect.h"
#include "game/world/touch_script.h"

namespace game {

// Call this before building a scene that names these components from the same registry. A new
// component needs its header included above and a line here. The name is part of the data format:
// renaming a C++ class is free as long as its string stays, while changing a string also means
// changing the scene files that use it.
void RegisterGameComponents(engine::ComponentRegistry& registry) {
    // The game's scene files use the engine's components too.
    engine::RegisterEngineComponents(registry);
    registry.Add<RConfigManager>("RConfigManager");
    // The class whose key constants FactoryScenario writes under. Registering the type reads no
    // saved game, so the order of this list says nothing about when a stage must be put into the
    // store.
    registry.Add<LocalDataManager>("LocalDataManager");
    registry.Add<NotificationManager>("NotificationManager");
    registry.Add<LeaderBoardManager>("LeaderBoardManager");
    registry.Add<PreloaderScreen>("PreloaderScreen");
    registry.Add<MainDirector>("MainDirector");
    // The type FactoryReport takes its open factories from. Mind the capitals: "GameplayManager"
    // here, but "GamePlayScreen" further down.
    registry.Add<GameplayManager>("GameplayManager");
    // FactoryReport looks for this component through TutorialManager::instance() and copes with a
    // scene that has none; registering the type does not by itself put one into a scene.
    registry.Add<TutorialManager>("TutorialManager");
    registry.Add<AdsManager>("AdsManager");
    registry.Add<AdMediationController>("AdMediationController");
    registry.Add<AnalyticManager>("AnalyticManager");
    registry.Add<ServicesDiagnostics>("ServicesDiagnostics");
    registry.Add<AttributionTest>("AttributionTest");
    registry.Add<SocialSdkManager>("SocialSdkManager");
    registry.Add<LoadingScreen>("LoadingScreen");
    // Spelling of the interface names is mixed: "GuiMove" and "GuiController", but "GUIBase" and
    // "GUIButton". Each string follows its own class, so copy it exactly when writing a scene.
    registry.Add<GuiMove>("GuiMove");
    registry.Add<GamePlayScreen>("GamePlayScreen");
    registry.Add<TopBannerUI>("TopBannerUI");
    registry.Add<ProductionUpgradeScreen>("ProductionUpgradeScreen");
    registry.Add<TruckUpgradeScreen>("TruckUpgradeScreen");
    registry.Add<AdCardView>("AdCardView");
    registry.Add<HireManagerScreen>("HireManagerScreen");
    registry.Add<FactoryPurchaseScreen>("FactoryPurchaseScreen");
    registry.Add<BoostScreen>("BoostScreen");
    registry.Add<WelcomeBackScreen>("WelcomeBackScreen");
    registry.Add<SettingsScreen>("SettingsScreen");
    registry.Add<RateUsScreen>("RateUsScreen");
    registry.Add<UiPulse>("UiPulse");
    registry.Add<GUIBase>("GUIBase");
    registry.Add<GUIButton>("GUIButton");
    registry.Add<ScreenFade>("ScreenFade");
    registry.Add<GuiController>("GuiController");
    // The one entry whose string differs from the class name: scenes say "NumberHandler", without
    // the "Component" ending. Making the two match would change the name that scenes have to use.
    registry.Add<NumberHandlerComponent>("NumberHandler");
    // A registration covers exactly the type it names, so the general pool does not stand in for
    // the others: the worker, human, truck, traffic and exit UI pools each have their own line.
    registry.Add<GameObjectPool>("GameObjectPool");
    registry.Add<WorkerPool>("WorkerPool");
    registry.Add<HumanPool>("HumanPool");
    registry.Add<PooledParticleSystem>("PooledParticleSystem");
    registry.Add<LoadingArea>("LoadingArea");
    registry.Add<LoadingWorker>("LoadingWorker");
    registry.Add<HumanWorker>("HumanWorker");
    registry.Add<ManagerHuman>("ManagerHuman");
    registry.Add<NextFactoryUI>("NextFactoryUI");
    registry.Add<TruckFillUI>("TruckFillUI");
    // This name is also the beginning of the next one, "TruckExitUIPool"; they are two separate
    // entries, so a search for one in the scene files will turn up both.
    registry.Add<TruckExitUI>("TruckExitUI");
    registry.Add<TruckExitUIPool>("TruckExitUIPool");
    registry.Add<RVButtonAnim>("RVButtonAnim");
    registry.Add<SimpleBlinker>("SimpleBlinker");
    registry.Add<PointerBob>("PointerBob");
    registry.Add<ObjectRandomShake>("ObjectRandomShake");
    // The only type in this list from the engine namespace. Its scene name leaves the namespace
    // out, so no game component may take the name "AudioSource".
    registry.Add<engine::AudioSource>("AudioSource");
    registry.Add<AudioManager>("AudioManager");
    registry.Add<TouchScript>("TouchScript");
    registry.Add<TouchParticleEffect>("TouchParticleEffect");
    registry.Add<CameraMove>("CameraMove");
    // The plain process line can be used in a scene by its own name, next to the six product
    // versions below.
    registry.Add<ProcessLine>("ProcessLine");
    // These six carry the same product endings as the six factories further down: Candy, Cheese,
    // Cola, Mobile, Teddy and Watch. A seventh product built the same way needs a line in both
    // groups.
    registry.Add<ProcessLineCandy>("ProcessLineCandy");
    registry.Add<ProcessLineCheese>("ProcessLineCheese");
    registry.Add<ProcessLineCola>("ProcessLineCola");
    registry.Add<ProcessLineMobile>("ProcessLineMobile");
    registry.Add<ProcessLineTeddy>("ProcessLineTeddy");
    registry.Add<ProcessLineWatch>("ProcessLineWatch");
    registry.Add<ProcessFillUI>("ProcessFillUI");
    registry.Add<FactoryConveyor>("FactoryConveyor");
    registry.Add<ConveyorStopPos>("ConveyorStopPos");
    registry.Add<Package>("Package");
    registry.Add<UpgradeCost>("UpgradeCost");
    // Only the product factories have names here; FactoryBase, the type the reports work with, is
    // not registered, so a scene has to name a concrete factory. The order differs from the
    // process lines above and is not the factory index, which the reports read from factoryindex.
    registry.Add<FactoryCandy>("FactoryCandy");
    registry.Add<FactoryWatch>("FactoryWatch");
    registry.Add<FactoryMobile>("FactoryMobile");
    registry.Add<FactoryTeddy>("FactoryTeddy");
    registry.Add<FactoryCola>("FactoryCola");
    registry.Add<FactoryCheese>("FactoryCheese");
    // Shares the "Factory" beginning with the six above but has no product ending and no process
    // line to match.
    registry.Add<FactoryBuilding>("FactoryBuilding");
    registry.Add<Waypoint>("Waypoint");
    registry.Add<TruckRoute>("TruckRoute");
    registry.Add<TruckCheckTrigger>("TruckCheckTrigger");
    registry.Add<TruckPool>("TruckPool");
    registry.Add<Truck>("Truck");
    registry.Add<TruckRender>("TruckRender");
    registry.Add<ThiefRoute>("ThiefRoute");
    registry.Add<LoadingThief>("LoadingThief");
    registry.Add<TrafficManager>("TrafficManager");
    registry.Add<TrafficLines>("TrafficLines");
    registry.Add<TrafficCars>("TrafficCars");
    registry.Add<TrafficPool>("TrafficPool");
    // The tutorial overlay and its content.
    registry.Add<TutorialScreen>("TutorialScreen");
    // The state, trigger and child components are registered separately from the screen and from
    // TutorialManager near the top, so a scene has to name each one it needs.
    registry.Add<TutorialState>("TutorialState");
    registry.Add<TutorialTrigger>("TutorialTrigger");
    // "TutorialChilds" is the spelling scenes must use; correcting it in the string alone would
    // break the match with them.
    registry.Add<TutorialChilds>("TutorialChilds");
}

}  // namespace game
