#include "game/director/main_director.h"

#include "engine/core/log.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/r_config_manager.h"
#include "game/world/camera_move.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"

namespace game {

namespace {

// The name of no material. At namespace scope rather than a function's static, whose first use
// would register its destructor (an allocation of the C library) in the middle of play.
const std::string kNoMaterial;

}  // namespace

void MainDirector::Awake() {
    RegisterInstance(this);
    display.autorotateToPortrait = true;
    display.autorotateToPortraitUpsideDown = true;
    display.orientationAutoRotation = true;
    display.targetFrameRate = 60;
    world().time().SetTimeScale(1.f);
    // Everything the main scene holds now lives for the whole game.
    engine::Node& root = world().root();
    for (std::size_t i = 0; i < root.childCount(); ++i) {
        world().DontDestroyOnLoad(root.GetChild(i));
    }
    GlobalClass::enableColor = {1.f, 1.f, 1.f, 1.f};
    GlobalClass::disableColor = {1.f, 1.f, 1.f, 0.5f};
    GlobalClass::ApplySettings(GameServices::Get().settings);
    engine::log::Info("MainDirector: portrait orientation with auto-rotation, {} frames per second",
                      display.targetFrameRate);
}

void MainDirector::Start() {
    LoadGameData();
}

void MainDirector::OnDestroy() {
    UnregisterInstance(this);
}

void MainDirector::Reflect(engine::FieldVisitor& v) {
    v.Field("packageMat", packageMat);
    v.Field("packageMesh", packageMesh);
    v.Field("vehicleMatArray", vehicleMatArray);
}

void MainDirector::LoadGameData() {
    RConfigManager* loader = RConfigManager::instance();
    if (loader == nullptr) {
        engine::log::Error("MainDirector: no RConfigManager in the scene; the game cannot start");
        return;
    }
    loader->FetchDataAsync();
}

void MainDirector::RemoteDataLoadComplete() {
    LocalDataManager* save = LocalDataManager::instance();
    if (save == nullptr) {
        engine::log::Error("MainDirector: no LocalDataManager in the scene; the game cannot start");
        return;
    }
    save->InitLocalDataManager();
}

void MainDirector::LocalDataLoadComplete() {
    InitialiseGame();
}

void MainDirector::InitialiseGame() {
    matCount = world().random().Range(0, static_cast<int>(vehicleMatArray.size()));
    GlobalClass::SetUpArrayIndex();
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->Initialise();
    } else {
        engine::log::Error("MainDirector: no GameplayManager in the scene; the game cannot start");
        return;
    }
    GlobalClass::isGameRunning = true;
    if (CameraMove* camera = CameraMove::instance()) {
        camera->isEnabled = true;
    }
}

void MainDirector::RemoveUnUsedAssets() {
    // The engine holds no resource that could go yet: its only loaded assets are parsed scene and
    // prefab files, kept on purpose for the next instance. Counted so the moments stay visible.
    ++UnusedAssetReleases().count;
}

const std::string& MainDirector::GetMatForID(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= vehicleMatArray.size()) {
        return kNoMaterial;
    }
    return vehicleMatArray[static_cast<std::size_t>(id)];
}

const std::string& MainDirector::GetVehicleMaterial() {
    static const std::string kNone;
    if (vehicleMatArray.empty()) {
        return kNone;
    }
    ++matCount;
    if (static_cast<std::size_t>(matCount) >= vehicleMatArray.size()) {
        matCount = 0;
    }
    return vehicleMatArray[static_cast<std::size_t>(matCount)];
}

}  // namespace game
